/*
 * Text helpers for widgets. displayText turns "\r\n" and lone "\r" breaks into "\n". formatFloat
 * splits its pattern at the first and last placeholder into prefix, body and suffix. It reads the
 * minimum integer digits and the minimum and maximum decimals from the body, rounds once to the
 * maximum decimals, and then trims.
 */
#include "platform/widgets/display_text.h"

#include "platform/core/format_settings.h"

#include <QRegularExpression>
#include <cmath>

namespace zeq {

QString displayText(const QString& caption) {
    QString text = caption;
    // The pairs must be replaced first; replacing a lone "\r" first would turn each "\r\n" into
    // two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString formatFloat(const QString& format, double value) {
    auto isPlaceholder = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); };
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (isPlaceholder(format[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return format;
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString body = format.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    // Example: "0.0#" gives minInt 1, minDec 1 and maxDec 2. So 3.14159 rounds to "3.14", and 3
    // rounds to "3.00", which is trimmed to "3.0".
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPart.count(QLatin1Char('#')));

    // NaN and the infinities keep Qt's spelling and skip the digit rules.
    if (!std::isfinite(value))
        return prefix + QString::number(value) + suffix;
    const QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString whole = maxDec > 0 ? digits.section(QLatin1Char('.'), 0, 0) : digits;
    QString frac = maxDec > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no "0" before the point, a zero integer part is dropped, so "###.00" prints 0.5 as
    // ".50".
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));

    // A value that rounds to all zeros loses its minus sign, so -0.001 by "0.00" prints "0.00",
    // not "-0.00".
    const bool zero = !(whole.contains(QRegularExpression(QStringLiteral("[1-9]"))) ||
                        frac.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    QString out = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    out += whole;
    if (!frac.isEmpty())
        out += formatSettings().decimalSeparator + frac;
    return prefix + out + suffix;
}

} // namespace zeq
