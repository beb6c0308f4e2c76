/*
 * Compares two version texts part by part as 32-bit integers. Each text's separator is chosen once
 * by separatorOf, takePart then peels parts off the front, and toInteger parses each part
 * strictly, raising EConvertError. A text that has run out yields "0", so the shorter version is
 * padded with zeros.
 */
#include "updater/update_version.h"

namespace zeq::updater {
namespace {

QChar separatorOf(const QString& text) {
    // The comma wins when both occur: "1.2,3" splits into "1.2" and "3", and "1.2" then fails in
    // toInteger.
    if (text.contains(u','))
        return u',';
    if (text.contains(u'.'))
        return u'.';
    return QChar();
}

// Takes the next part off the front of text (with its separator).
QString takePart(QString& text, QChar separator) {
    // This is why "1.2" against "1.2.0" compares equal and gives false.
    if (text.isEmpty())
        return QStringLiteral("0");
    // A null separator means the text has none, so the whole text is one part.
    const qsizetype at = separator.isNull() ? -1 : text.indexOf(separator);
    QString part;
    if (at < 0) {
        part = text;
        text.clear();
    } else {
        part = text.left(at);
        text.remove(0, at + 1);
    }
    return part;
}

// An optional sign and decimal digits within 32 bits, nothing else (no blanks, no hex).
int toInteger(const QString& part) {
    qsizetype i = 0;
    bool negative = false;
    if (!part.isEmpty() && (part[0] == u'+' || part[0] == u'-')) {
        negative = part[0] == u'-';
        i = 1;
    }
    long long v = 0;
    bool digits = false;
    for (; i < part.size(); ++i) {
        const char16_t c = part[i].unicode();
        // Accumulation stops past 2147483648, which keeps long digit strings from overflowing long
        // long. That value is still let through, so "-2147483648" passes after negation, while
        // "2147483648" fails the range check below.
        if (c < '0' || c > '9' || v > 2147483648LL) {
            digits = false;
            break;
        }
        v = v * 10 + (c - '0');
        digits = true;
    }
    if (negative)
        v = -v;
    // An empty part (from "1..2"), a lone sign or any other character all leave digits false or i
    // short and throw.
    if (!digits || i != part.size() || v > 2147483647LL || v < -2147483648LL)
        throw EConvertError(("'" + part + "' nie je platné celé číslo").toStdString());
    return static_cast<int>(v);
}

} // namespace

bool compareVersions(const QString& ANewVersion, const QString& AOldVersion) {
    QString newText = ANewVersion, oldText = AOldVersion;
    const QChar newSep = separatorOf(newText), oldSep = separatorOf(oldText);
    // Example: "1.10" against "1.9": 1 equals 1, then 9 < 10 gives true.
    while (!newText.isEmpty() || !oldText.isEmpty()) {
        const int n = toInteger(takePart(newText, newSep));
        const int o = toInteger(takePart(oldText, oldSep));
        if (o < n)
            return true;
        if (n < o)
            return false;
    }
    return false;
}

QString ReplaceComma(const QString& AString) {
    QString s = AString;
    s.replace(u',', u'.');
    return s;
}

} // namespace zeq::updater
