/*
 * Small text helpers: one normalises a trailing slash, one collects digits, and one parses a
 * bounded integer from leading digits. Each depends only on its argument.
 */
#include "trainer/vastor_utility.h"

namespace zeq {

QString addslash(const QString& text) {
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

QString zeqVyberCisloVsetky(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

int zeqStrToInt(const QString& text) {
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Checked after every digit, so "2147483648" gives 0 while "2147483647x" gives 2147483647.
        // The 64-bit accumulator cannot overflow before this test.
        if (value > 2147483647LL)
            return 0;
    }
    return i == 0 ? 0 : int(value);
}

} // namespace zeq
