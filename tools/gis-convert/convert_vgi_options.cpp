/*
 * Reads the VGI command-line settings into a VgiOutputOptions and later puts each where it acts.
 * Scale, description and decimal separator go into process-wide state before writing. Named layer
 * options go onto the input or output layer, by whether the option's use mask marks it for the
 * reader, the writer or both. Parsing stores each name in its listed spelling, which the
 * exact-name lookup used while applying relies on. The file also builds the help text, the check
 * that each option reaches a layer of the command, and the summary and warning texts.
 */
#include "tools/gis-convert/convert_vgi_options.h"

#include "platform/core/format_settings.h"
#include "tools/gis-convert/convert_option_items.h"
#include "vgi/model/vgi_module.h"

namespace gisconvert {

QString parseVgiOutputOptions(const QStringList& items, const QString& scale, bool scaleSet,
                              const QString& description, bool descriptionSet, const QString& separator,
                              bool separatorSet, VgiOutputOptions& result) {
    // Items are checked in order, and the first bad one ends the parse with result partly filled.
    // The command-line parser turns any returned message into a usage failure.
    for (const QString& item : items) {
        const auto [name, text] = splitOptionItem(item);
        // The match ignores case, so "nacitajzoznambodov=1" finds NacitajZoznamBodov.
        const TGIS_LayerVGI::OptionInfo* found = findOption(TGIS_LayerVGI::options(), name);
        if (!found) {
            QStringList names;
            for (const TGIS_LayerVGI::OptionInfo& o : TGIS_LayerVGI::options())
                names << QLatin1String(o.name);
            return QStringLiteral("unknown VGI option %1 (known: %2)")
                .arg(name, names.join(QLatin1String(", ")));
        }
        const std::optional<double> v = optionValue(text, found->whole);
        if (!v)
            return QStringLiteral("VGI option %1 needs %2: %3")
                .arg(QLatin1String(found->name), optionNeeds(found->whole), text);
        // The listed spelling is stored, not the user's, so optionNamed can later compare names
        // exactly.
        result.options.emplace_back(QLatin1String(found->name), *v);
    }
    if (scaleSet) {
        bool ok = false;
        // toInt refuses text such as "2000.5" or an empty value, and zero and negatives are
        // refused too, so result.scale is only ever positive.
        const int n = scale.toInt(&ok);
        if (!ok || n <= 0)
            return QStringLiteral("--scale needs a positive whole number: %1").arg(scale);
        result.scale = n;
    }
    if (descriptionSet)
        result.description = description;
    if (separatorSet) {
        // Only a one-character "." or "," passes this check, so at(0) is always within the string.
        if (separator != QLatin1String(".") && separator != QLatin1String(","))
            return QStringLiteral("--decimal-separator is . or ,: %1").arg(separator);
        result.decimalSeparator = separator.at(0);
    }
    return {};
}

// Only the settings that were given change, and unset ones leave the process state as it was. This
// writes global state, so it has to run before the writer reads it.
void applyVgiSettings(const VgiOutputOptions& o) {
    vgi::GisFileVgiState& g = vgi::gisFileVgi();
    if (o.scale)
        g.CommonMierka = *o.scale;
    if (o.description)
        g.CommonVGIPopisProjekt = *o.description;
    if (o.decimalSeparator)
        zeq::formatSettings().decimalSeparator = *o.decimalSeparator;
}

namespace {

// The comparison is exact, which holds because parseVgiOutputOptions stored the listed spelling.
const TGIS_LayerVGI::OptionInfo& optionNamed(const QString& name) {
    for (const TGIS_LayerVGI::OptionInfo& info : TGIS_LayerVGI::options())
        if (name == QLatin1String(info.name))
            return info;
    Q_UNREACHABLE(); // parseVgiOutputOptions keeps listed names only
}

// use is a bit mask. An option marked for both reading and writing has both bits, so it reaches
// the input layer and the output layer.
void applyOptionsOf(const VgiOutputOptions& o, TGIS_LayerVGI& layer, uint8_t use) {
    for (const auto& [name, value] : o.options)
        if (const TGIS_LayerVGI::OptionInfo& info = optionNamed(name); info.use & use)
            info.set(layer, value);
}

// With only set, the mask must equal use exactly; otherwise any shared bit is enough.
// vgiOptionHelp passes false, so an option for both roads appears in both lists.
QStringList optionNames(uint8_t use, bool only) {
    QStringList names;
    for (const TGIS_LayerVGI::OptionInfo& info : TGIS_LayerVGI::options())
        if (only ? info.use == use : (info.use & use) != 0)
            names << QLatin1String(info.name);
    return names;
}

} // namespace

void applyVgiOptions(const VgiOutputOptions& o, TGIS_LayerVGI& layer) {
    applyOptionsOf(o, layer, TGIS_LayerVGI::UsedByWriter);
}

void applyVgiReaderOptions(const VgiOutputOptions& o, TGIS_LayerVGI& layer) {
    applyOptionsOf(o, layer, TGIS_LayerVGI::UsedByReader);
}

// An option passes when this command takes one of the roads it serves. A reader-only option passes
// with VGI input and SHP output. With SHP input and VGI output, the same option gives the "reading
// VGI/VKM input" message.
QString checkVgiOptionRoads(const VgiOutputOptions& o, bool vgiInput, bool vgiOutput) {
    for (const auto& [name, value] : o.options) {
        const TGIS_LayerVGI::OptionInfo& info = optionNamed(name);
        if ((vgiInput && (info.use & TGIS_LayerVGI::UsedByReader)) ||
            (vgiOutput && (info.use & TGIS_LayerVGI::UsedByWriter)))
            continue;
        const bool reads = info.use & TGIS_LayerVGI::UsedByReader;
        const bool writes = info.use & TGIS_LayerVGI::UsedByWriter;
        return QStringLiteral("VGI option %1 is for %2, which this command does not do")
            .arg(name, reads && writes ? QStringLiteral("reading VGI/VKM input or writing VGI/VKM output")
                       : reads         ? QStringLiteral("reading VGI/VKM input")
                                       : QStringLiteral("writing VGI/VKM output"));
    }
    return {};
}

QString vgiOptionHelp() {
    return QStringLiteral("A VGI/VKM layer option by its name, repeatable. For reading VGI/VKM input: %1 "
                          "(NacitajZoznamBodov=1: every vertex also a point shape). For writing VGI/VKM "
                          "output: %2.")
        .arg(optionNames(TGIS_LayerVGI::UsedByReader, false).join(QLatin1String(", ")),
             optionNames(TGIS_LayerVGI::UsedByWriter, false).join(QLatin1String(", ")));
}

// Slot k of SkippedKind is named by kinds[k]. For example, SkippedKind[2] == 3 adds "3 text
// objects (VGI output holds none)" and adds 3 to leftOut, which the summary subtracts from the
// shapes it cannot otherwise account for.
void addVgiWriteCounts(const TGIS_LayerVGI::VgiWriteReport& r, QStringList& skipped, int64_t& leftOut) {
    static const char* const kinds[] = {"polygon", "line",   "text",  "symbol",
                                        "point",   "circle", "hatch", "reference"};
    for (size_t k = 0; k < r.SkippedKind.size(); ++k) {
        if (r.SkippedKind[k] == 0)
            continue;
        skipped << QStringLiteral("%1 %2 objects (VGI output holds none)")
                       .arg(r.SkippedKind[k])
                       .arg(QLatin1String(kinds[k]));
        leftOut += r.SkippedKind[k];
    }
}

QString vgiMergedText(int64_t merged) {
    if (merged == 0)
        return {};
    return QStringLiteral("%1 (parcel numbers of 100000 or more split into territory and number, each "
                          "written into the object of another parcel)")
        .arg(merged);
}

// A warning is given only when the layer is a VGI layer that itself judged its read text to look
// like UTF-8. The warning names the code page the layer was read in.
QString vgiReadWarning(const TGIS_LayerVector& layer) {
    const auto* vgi = dynamic_cast<const TGIS_LayerVGI*>(&layer);
    if (!vgi || !vgi->ReadLooksUtf8())
        return {};
    return QStringLiteral("%1 holds UTF-8 text but was read in code page %2; --codepage 65001 reads it as "
                          "UTF-8")
        .arg(layer.Path())
        .arg(layer.CodePage());
}

} // namespace gisconvert
