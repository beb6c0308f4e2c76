/*
 * Converts between Qt dates and times and day numbers: whole days counted from 1899-12-30, with
 * the time of day as the fraction. The fraction is taken by its magnitude, so -1.25 is 1899-12-29
 * 06:00. split checks the range and breaks a number into a day and milliseconds for every reverse
 * conversion. The text forms throw on an out-of-range value, while the others return an empty
 * optional. parseDayNumber turns a stored QVariant of date, time, number or text into a day
 * number.
 */
#include "platform/core/day_number.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace zeq {
namespace {

constexpr qint64 msPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day numbers.
constexpr double minDay = -693593.0;
constexpr double maxDay = 2958465.0;

struct Split {
    qint64 day;
    qint64 ms;
};

// Rejects non-finite values and any value more than a day outside the range, then rounds the
// fraction's magnitude to milliseconds: -1.25 gives day -1 and 21,600,000 ms.
std::optional<Split> split(double value) {
    if (!std::isfinite(value) || value <= minDay - 1.0 || value >= maxDay + 1.0)
        return std::nullopt;
    double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * double(msPerDay));
    qint64 day = static_cast<qint64>(whole);
    if (ms >= msPerDay) {
        // The fraction rounded up to a whole day: the next calendar day at midnight.
        ms -= msPerDay;
        day += 1;
    }
    // Checked again after rounding, since a value just below maxDay + 1 can round up to the day
    // after 9999-12-31.
    if (day < qint64(minDay) || day > qint64(maxDay))
        return std::nullopt;
    return Split{day, ms};
}

} // namespace

QDate dayNumberEpoch() {
    return QDate(1899, 12, 30);
}

double dayNumberFromDate(const QDate& date) {
    return double(dayNumberEpoch().daysTo(date));
}

double dayNumberFromDateTime(const QDate& date, const QTime& time) {
    const double day = dayNumberFromDate(date);
    const double frac = time.isValid() ? double(time.msecsSinceStartOfDay()) / double(msPerDay) : 0.0;
    // Before the epoch the fraction is subtracted, matching split's use of its magnitude:
    // 1899-12-29 06:00 gives -1 - 0.25 = -1.25. An invalid time adds nothing.
    return day < 0 ? day - frac : day + frac;
}

double dayNumberFromDateTime(const QDateTime& dateTime) {
    return dayNumberFromDateTime(dateTime.date(), dateTime.time());
}

std::optional<QDate> dateFromDayNumber(double value) {
    const auto s = split(value);
    if (!s)
        return std::nullopt;
    return dayNumberEpoch().addDays(s->day);
}

std::optional<QDateTime> dateTimeFromDayNumber(double value) {
    const auto s = split(value);
    if (!s)
        return std::nullopt;
    return QDateTime(dayNumberEpoch().addDays(s->day), QTime::fromMSecsSinceStartOfDay(int(s->ms)));
}

QString dayNumberToIsoText(double value) {
    const auto s = split(value);
    if (!s)
        throw std::invalid_argument("date-time value out of range");
    // A day number is a wall-clock value: its text is made from the date and the time of day
    // alone, never through a local QDateTime, which is invalid (and would print as "") for a time
    // that a daylight-saving change skips.
    const QDate d = dayNumberEpoch().addDays(s->day);
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(s->ms));
    // Written digit by digit (split() keeps the year within 1..9999): the general date formatter
    // costs more than the insert it serves.
    char text[24];
    // Writes value's last digits right to left, zero-padded to the given number of places.
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    text[4] = '-';
    put(5, d.month(), 2);
    text[7] = '-';
    put(8, d.day(), 2);
    text[10] = ' ';
    put(11, t.hour(), 2);
    text[13] = ':';
    put(14, t.minute(), 2);
    text[16] = ':';
    put(17, t.second(), 2);
    text[19] = '.';
    put(20, t.msec(), 3);
    // The result has 23 characters, "yyyy-MM-dd HH:mm:ss.zzz"; 0.5 gives "1899-12-30
    // 12:00:00.000". The buffer needs no terminator because the length is passed.
    return QString::fromLatin1(text, 23);
}

std::optional<QTime> timeFromDayNumber(double value) {
    const auto s = split(value);
    if (!s)
        return std::nullopt;
    return QTime::fromMSecsSinceStartOfDay(int(s->ms));
}

QString dayNumberToIsoTime(double value) {
    const auto t = timeFromDayNumber(value);
    if (!t)
        throw std::invalid_argument("time value out of range");
    // The format drops the milliseconds: -1.25 gives "06:00:00".
    return t->toString(QStringLiteral("HH:mm:ss"));
}

double dayNumberFromTime(const QTime& time) {
    // A time alone becomes a fraction below 1, on day 0.
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(msPerDay) : 0.0;
}

QString dayNumberToIsoDate(double value) {
    const auto d = dateFromDayNumber(value);
    if (!d)
        throw std::invalid_argument("date value out of range");
    return d->toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<double> parseDayNumber(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    switch (stored.typeId()) {
    case QMetaType::QDateTime:
        return dayNumberFromDateTime(stored.toDateTime());
    case QMetaType::QDate:
        return dayNumberFromDate(stored.toDate());
    case QMetaType::QTime:
        return dayNumberFromTime(stored.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return stored.toDouble();
    default:
        break;
    }
    // Any other type is read as text and trimmed; empty text has no day number.
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The time of day from the captures first, first + 1, ... (hours, minutes, seconds, fraction).
    const auto timeFrom = [](const QRegularExpressionMatch& m, int first) {
        int ms = 0;
        if (m.capturedLength(first + 3) > 0)
            ms = (m.captured(first + 3) + QStringLiteral("00")).left(3).toInt();
        return QTime(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt(),
                     ms);
    };
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?$"));
    if (const auto m = iso.match(text); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Without a time part the empty captures read as 0, so a bare date gives midnight; missing
        // seconds are 0.
        const QTime time = timeFrom(m, 4);
        // Out-of-range parts such as month 13 or hour 25 make the QDate or QTime invalid, and the
        // text is rejected.
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return dayNumberFromDateTime(date, time);
    }
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?$"));
    if (const auto m = timeOnly.match(text); m.hasMatch()) {
        const QTime time = timeFrom(m, 1);
        if (!time.isValid())
            return std::nullopt;
        return dayNumberFromTime(time);
    }
    // Last, plain numeric text such as "45000.5" is taken as a day number; non-finite results are
    // refused.
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number))
        return number;
    return std::nullopt;
}

} // namespace zeq
