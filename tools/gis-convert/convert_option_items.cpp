/*
 * Splits one NAME=VALUE item into trimmed name and value text, and reads the value as a number for
 * a layer option, taking true and false as 1 and 0.
 */
#include "tools/gis-convert/convert_option_items.h"

#include "giskit/gis_value_range.h"

#include <cmath>

namespace gisconvert {

OptionItem splitOptionItem(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    // With no "=", indexOf gives -1 and left(-1) returns the whole item, so "Foo" yields the name
    // "Foo" and an empty text.
    return {item.left(eq).trimmed(), eq < 0 ? QString() : item.mid(eq + 1).trimmed()};
}

std::optional<double> optionValue(const QString& text, bool whole) {
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1.0;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0.0;
    bool ok = false;
    const double v = text.toDouble(&ok); // takes "nan" and "inf" too
    // For a whole field, "2.5" fails the trunc check and "3e9" fails the int32 range check.
    if (!ok || !std::isfinite(v) || (whole && (!gisFitsInt32(v) || v != std::trunc(v))))
        return std::nullopt;
    return v;
}

QString optionNeeds(bool whole) {
    return whole ? QStringLiteral("a whole number, true or false") : QStringLiteral("a number");
}

} // namespace gisconvert
