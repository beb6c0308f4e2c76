#include "tools/gis-convert/convert_option_items.h"

namespace gisconvert {

OptionItem splitOptionItem(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return {item.left(eq).trimmed(), eq < 0 ? QString() : item.mid(eq + 1).trimmed()};
}

std::optional<double> optionValue(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        return v;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1.0;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0.0;
    return std::nullopt;
}

} // namespace gisconvert
