/*
 * Checks the --dxf NAME=VALUE items against the DXF layer's option table and keeps each as its
 * table name with a number; applyDxfOptions later sets them by matching that name again. The same
 * unit gives WGS-84 angle output a default precision and words what the DXF reader's block limits
 * cut from an input. Parsing stops at the first bad item, and items before it stay in result.
 */
#include "tools/gis-convert/convert_dxf_options.h"

#include "formats/gis_wgs_konverzia.h"
#include "tools/gis-convert/convert_option_items.h"

namespace gisconvert {

namespace {

// Options that a switch of gis-convert sets: that switch, else nullptr.
const char* ownSwitch(const char* option) {
    // These options are refused in --dxf and left out of the known list, so each is set only
    // through its own switch.
    static const std::pair<const char*, const char*> switches[] = {
        {"Presnost", "--precision"}, {"WGSkonverzia", "--wgs"}, {"ForceExportAde", "--ade or --no-ade"}};
    for (const auto& [name, sw] : switches)
        if (QLatin1String(name) == QLatin1String(option))
            return sw;
    return nullptr;
}

} // namespace

QString parseDxfOutputOptions(const QStringList& items, DxfOutputOptions& result) {
    for (const QString& item : items) {
        const auto [name, text] = splitOptionItem(item);
        const TGIS_LayerDXF::OptionInfo* found = findOption(TGIS_LayerDXF::options(), name);
        if (found && ownSwitch(found->name))
            return QStringLiteral("DXF option %1 is set by %2")
                .arg(QLatin1String(found->name), QLatin1String(ownSwitch(found->name)));
        if (!found) {
            // The list is built only on error and names just the options --dxf may set.
            QStringList names;
            for (const TGIS_LayerDXF::OptionInfo& o : TGIS_LayerDXF::options())
                if (!ownSwitch(o.name))
                    names << QLatin1String(o.name);
            return QStringLiteral("unknown DXF option %1 (known: %2)")
                .arg(name, names.join(QLatin1String(", ")));
        }
        const std::optional<double> v = optionValue(text, found->whole);
        if (!v)
            return QStringLiteral("DXF option %1 needs %2: %3")
                .arg(QLatin1String(found->name), optionNeeds(found->whole), text);
        // The table's name is stored rather than the typed one, so applyDxfOptions can match it
        // exactly.
        result.options.emplace_back(QLatin1String(found->name), *v);
    }
    return {};
}

void applyDxfOptions(const DxfOutputOptions& o, TGIS_LayerDXF& layer) {
    // Items apply in the order given, so a repeated name ends with its last value.
    for (const auto& [name, value] : o.options)
        for (const TGIS_LayerDXF::OptionInfo& info : TGIS_LayerDXF::options())
            if (name == QLatin1String(info.name))
                info.set(layer, value);
}

QString dxfWgsPrecision(ExportOptions& options) {
    // An explicit --precision always wins; the default applies only when a conversion code is set
    // and it yields WGS-84 angles.
    if (options.precision || !options.wgsKonverzia || !wgsKonverziaToWgs(*options.wgsKonverzia))
        return {};
    options.precision = kDxfWgsPrecision;
    return QStringLiteral("DXF coordinates in WGS-84 angles are written with %1 decimals, which keep "
                          "centimetres (no --precision given)")
        .arg(kDxfWgsPrecision);
}

QStringList dxfReadSkipped(const TGIS_LayerVector& input) {
    QStringList items;
    const auto* dxf = dynamic_cast<const TGIS_LayerDXF*>(&input);
    if (!dxf)
        return items;
    const TGIS_LayerDXF::BlockCuts& cuts = dxf->blockCuts();
    // The counts are all that a full expansion would give, unless counting was cut short.
    const auto count = [&](int64_t n) {
        // With a cut-short count of 3, the item reads "at least 3".
        return (cuts.exact ? QString() : QStringLiteral("at least ")) + QString::number(n);
    };
    if (cuts.depth > 0)
        items << QStringLiteral("%1 (block entities not read: blocks nested deeper than %2)")
                     .arg(count(cuts.depth))
                     .arg(dxf->MaxBlockDepth);
    if (cuts.expanded > 0)
        items << QStringLiteral("%1 (block entities not read: more than %2 expanded)")
                     .arg(count(cuts.expanded))
                     .arg(dxf->MaxExpandedEntities);
    return items;
}

} // namespace gisconvert
