#pragma once
// Small text helpers shared by the widgets.
#include <QString>

namespace zeq {

// Captions are given with "\r\n" line breaks; Qt widgets break lines at "\n" alone.
QString displayText(const QString& caption);

// Formats a number by a format string of digit placeholders: "0" is a digit that is always shown,
// "#" a digit shown only when significant, "." the decimal point (written as FormatSettings'
// decimal separator); text before the first and after the last placeholder is kept as it stands.
// So "##0" gives "12" and "0", "###.00" gives "12.50" and ".50", "0.0#" gives "3.14" and "3.0".
// The value is rounded to the number of places after the point. Thousand separators are not
// supported (a "," among the placeholders is ignored).
QString formatFloat(const QString& format, double value);

} // namespace zeq
