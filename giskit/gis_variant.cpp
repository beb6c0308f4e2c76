/*
 * Implements the variant's conversions and the two number helpers they share. gisParseNumber turns
 * text into a finite double through DotStrToFloat, and gisRoundToInt64 rounds with ties to even
 * while checking the int64 range. Each to-method switches on the kind held, and any kind it cannot
 * convert reaches conversionError, which throws EGIS_Exception with the offending value as its
 * text. Dates convert to and from a count of days since 1899-12-30, so numbers and dates read back
 * through the same scale.
 */
#include "giskit/gis_variant.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"

#include <QTimeZone>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

bool gisParseNumber(const QString& text, double& value) {
    const QString t = text.trimmed();
    // Text of blanks alone is no number and never reaches DotStrToFloat.
    if (t.isEmpty())
        return false;
    // A parse failure raised as EGIS_Exception becomes false instead of escaping to the caller.
    try {
        value = DotStrToFloat(t);
    } catch (const EGIS_Exception&) {
        return false;
    }
    // A parsed infinity or NaN is refused as well, so a true result always holds a finite value.
    return std::isfinite(value);
}

bool gisRoundToInt64(double value, int64_t& result) {
    if (!std::isfinite(value))
        return false;
    // Ties are settled explicitly rather than through the floating-point rounding mode.
    double r = std::floor(value);
    const double frac = value - r;
    // frac is the value minus its floor: 2.5 gives r 2 and frac 0.5, r even, stays 2; 3.5 gives r
    // 3, odd, becomes 4; -2.5 gives r -3, fmod -1, becomes -2.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    // -2^63 fits int64 but 2^63 does not, hence the uneven bounds; the check follows rounding so a
    // value that rounds up past the range is caught before the cast.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return false;
    result = int64_t(r);
    return true;
}

namespace {

[[noreturn]] void conversionError(const QString& what) {
    throw EGIS_Exception(GIS_RS_ERR_VARIANTCONVERSION, what, 0);
}

} // namespace

int64_t TGIS_Variant::toInt64() const {
    switch (kind()) {
    case Kind::Null:
        return 0;
    case Kind::Boolean:
        return std::get<bool>(v_) ? 1 : 0;
    case Kind::Integer:
        return std::get<int64_t>(v_);
    case Kind::Float: {
        int64_t r = 0;
        if (!gisRoundToInt64(std::get<double>(v_), r))
            conversionError(toString());
        return r;
    }
    case Kind::String: {
        const QString t = std::get<QString>(v_).trimmed();
        bool ok = false;
        // A plain integer text is taken exactly first, so digits beyond a double's precision are
        // kept; only then is it parsed as a real and rounded, so " 2.5 " gives 2.
        const qlonglong i = t.toLongLong(&ok);
        if (ok)
            return i;
        double d = 0;
        int64_t r = 0;
        if (!gisParseNumber(t, d) || !gisRoundToInt64(d, r))
            conversionError(t);
        return r;
    }
    case Kind::Date:
        // A date reads as its day count floored, so 1.75 days gives 1 and a time 6 hours before
        // the epoch, -0.25 days, gives -1.
        return int64_t(std::floor(toFloat()));
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

// Same rules as toInt64, then a range check, so a value outside 32 bits throws with its decimal
// text instead of wrapping.
int32_t TGIS_Variant::toInt32() const {
    const int64_t v = toInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        conversionError(QString::number(v));
    return int32_t(v);
}

double TGIS_Variant::toFloat() const {
    switch (kind()) {
    case Kind::Null:
        return 0.0;
    case Kind::Boolean:
        return std::get<bool>(v_) ? 1.0 : 0.0;
    case Kind::Integer:
        return double(std::get<int64_t>(v_));
    case Kind::Float:
        return std::get<double>(v_);
    case Kind::String: {
        double d = 0;
        if (!gisParseNumber(std::get<QString>(v_), d))
            conversionError(std::get<QString>(v_));
        return d;
    }
    case Kind::Date: {
        // Days since 1899-12-30, as the original platform counts dates.
        const QDateTime& dt = std::get<QDateTime>(v_);
        // The epoch is built in the date's own time zone, so noon of 1899-12-31 in that zone gives
        // 1.5.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), dt.timeZone());
        return double(epoch.msecsTo(dt)) / 86400000.0;
    }
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

bool TGIS_Variant::toBool() const {
    switch (kind()) {
    case Kind::Null:
        return false;
    case Kind::Boolean:
        return std::get<bool>(v_);
    case Kind::Integer:
        return std::get<int64_t>(v_) != 0;
    case Kind::Float:
        return std::get<double>(v_) != 0.0;
    case Kind::String: {
        // Words are compared trimmed and upper-cased, so " yes " is true; a text in neither list
        // falls back to a number, "0.0" false and "2" true, and any other text throws.
        const QString t = std::get<QString>(v_).trimmed().toUpper();
        if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("FALSE") ||
            t == QLatin1String("F") || t == QLatin1String("N") || t == QLatin1String("NO"))
            return false;
        if (t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("T") ||
            t == QLatin1String("Y") || t == QLatin1String("YES") || t == QLatin1String("A"))
            return true;
        double d = 0;
        if (gisParseNumber(t, d))
            return d != 0.0;
        conversionError(t);
    }
    // A date has no truth value and throws just as Unassigned does.
    case Kind::Date:
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

QString TGIS_Variant::toString() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Boolean:
        return std::get<bool>(v_) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(std::get<int64_t>(v_));
    case Kind::Float:
        return DotFloatToStr(std::get<double>(v_));
    case Kind::String:
        return std::get<QString>(v_);
    case Kind::Date:
        // ISO text, the form toDateTime parses back from a String.
        return std::get<QDateTime>(v_).toString(Qt::ISODate);
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}

QDateTime TGIS_Variant::toDateTime() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Date:
        return std::get<QDateTime>(v_);
    case Kind::String: {
        // The trimmed text must be an ISO date Qt accepts; any other text throws with the
        // untrimmed value.
        QDateTime dt = QDateTime::fromString(std::get<QString>(v_).trimmed(), Qt::ISODate);
        if (!dt.isValid())
            conversionError(std::get<QString>(v_));
        return dt;
    }
    case Kind::Integer:
    case Kind::Float: {
        // Numbers count days from this epoch rounded to the millisecond, so 1.5 gives 1899-12-31
        // 12:00; here the epoch is built in local time rather than in a value's zone.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        return epoch.addMSecs(qint64(std::llround(toFloat() * 86400000.0)));
    }
    case Kind::Boolean:
    case Kind::Unassigned:
        break;
    }
    conversionError(QStringLiteral("unassigned"));
}
