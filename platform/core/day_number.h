#pragma once
// Date-times as day numbers: the whole days since 1899-12-30 plus the fraction of the day, the model
// the results file's values come from. For a negative value the date is the integral part (towards
// zero) and the time of day the absolute fraction, so -1.25 is 1899-12-29 06:00.
// Day numbers carry no time zone: they are local wall-clock values.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace zeq {

// Day 0 of the model.
QDate dayNumberEpoch();

double dayNumberFromDate(const QDate& date);
double dayNumberFromDateTime(const QDate& date, const QTime& time);
double dayNumberFromDateTime(const QDateTime& dateTime);

// The date and time of day a day number stands for; empty when it lies outside the years 1 to 9999
// or is not a number.
std::optional<QDate> dateFromDayNumber(double value);
std::optional<QDateTime> dateTimeFromDayNumber(double value);

// "YYYY-MM-DD HH:MM:SS.zzz", as written into the results file. Throws std::invalid_argument for a
// value outside the years 1 to 9999.
QString dayNumberToIsoText(double value);
// "YYYY-MM-DD".
QString dayNumberToIsoDate(double value);
// The time of day of a day number, and that time as "HH:MM:SS" (throws like dayNumberToIsoText).
std::optional<QTime> timeFromDayNumber(double value);
QString dayNumberToIsoTime(double value);
// The day number of a time of day alone (day 0).
double dayNumberFromTime(const QTime& time);

// Reads a stored value: ISO text ("YYYY-MM-DD", with " HH:MM", ":SS", ".fraction"; "T" also
// separates), a time of day alone ("HH:MM", ":SS", ".fraction"; day 0), a REAL or INTEGER day
// number, or a QDate/QDateTime/QTime from a driver. Empty for NULL, empty text and text that is
// neither.
std::optional<double> parseDayNumber(const QVariant& stored);

} // namespace zeq
