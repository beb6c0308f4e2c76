#include "tools/gis-convert/convert_vgi_options.h"

#include "platform/core/format_settings.h"
#include "vgi/model/vgi_module.h"

namespace gisconvert {

QString parseVgiOutputOptions(const QStringList& items, const QString& scale, bool scaleSet,
                              const QString& description, bool descriptionSet, const QString& separator,
                              bool separatorSet, VgiOutputOptions& result) {
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = item.left(eq).trimmed();
        const QString text = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        const TGIS_LayerVGI::OptionInfo* found = nullptr;
        for (const TGIS_LayerVGI::OptionInfo& o : TGIS_LayerVGI::options())
            if (name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
                found = &o;
        if (!found) {
            QStringList names;
            for (const TGIS_LayerVGI::OptionInfo& o : TGIS_LayerVGI::options())
                names << QLatin1String(o.name);
            return QStringLiteral("unknown VGI option %1 (known: %2)")
                .arg(name, names.join(QLatin1String(", ")));
        }
        bool ok = false;
        double v = text.toDouble(&ok);
        if (!ok && (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                    text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
            v = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
            ok = true;
        }
        if (!ok)
            return QStringLiteral("VGI option %1 needs a number, true or false: %2").arg(name, text);
        result.options.emplace_back(QLatin1String(found->name), v);
    }
    if (scaleSet) {
        bool ok = false;
        const int n = scale.toInt(&ok);
        if (!ok || n <= 0)
            return QStringLiteral("--scale needs a positive whole number: %1").arg(scale);
        result.scale = n;
    }
    if (descriptionSet)
        result.description = description;
    if (separatorSet) {
        if (separator != QLatin1String(".") && separator != QLatin1String(","))
            return QStringLiteral("--decimal-separator is . or ,: %1").arg(separator);
        result.decimalSeparator = separator.at(0);
    }
    return {};
}

void applyVgiSettings(const VgiOutputOptions& o) {
    vgi::GisFileVgiState& g = vgi::gisFileVgi();
    if (o.scale)
        g.CommonMierka = *o.scale;
    if (o.description)
        g.CommonVGIPopisProjekt = *o.description;
    if (o.decimalSeparator)
        zeq::formatSettings().decimalSeparator = *o.decimalSeparator;
}

void applyVgiOptions(const VgiOutputOptions& o, TGIS_LayerVGI& layer) {
    for (const auto& [name, value] : o.options)
        for (const TGIS_LayerVGI::OptionInfo& info : TGIS_LayerVGI::options())
            if (name == QLatin1String(info.name))
                info.set(layer, value);
}

} // namespace gisconvert
