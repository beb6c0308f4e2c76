#include "platform/dataset/single_table.h"

#include <QRegularExpression>
#include <optional>

namespace zeq {
namespace {

// The pattern's \s without Unicode properties: blank, tab, line feed, vertical tab, form feed,
// carriage return.
bool isBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isIdentifierStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isIdentifierChar(char16_t c) {
    return isIdentifierStart(c) || (c >= u'0' && c <= u'9');
}

// Whether the lower-case ASCII word stands at position at, without regard to case.
bool wordAt(const char16_t* t, qsizetype n, qsizetype at, const char* word) {
    for (qsizetype i = 0; word[i]; ++i) {
        if (at + i >= n)
            return false;
        char16_t c = t[at + i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(word[i]))
            return false;
    }
    return true;
}

// What follows "from" at position k (a blank), tried in the order the pattern's backtracking
// tries it, so that the first success is the pattern's capture.
std::optional<QString> tableAfterFrom(const char16_t* t, qsizetype n, qsizetype k) {
    qsizetype blanks = 0;
    while (k + blanks < n && isBlank(t[k + blanks]))
        ++blanks;
    // \s+ is greedy; giving back a blank leaves a blank where a quote or a letter must be.
    for (qsizetype b = blanks; b >= 1; --b) {
        const qsizetype afterBlanks = k + b;
        const bool open =
            afterBlanks < n && (t[afterBlanks] == u'`' || t[afterBlanks] == u'"' || t[afterBlanks] == u'[');
        for (int takeOpen = open ? 1 : 0; takeOpen >= 0; --takeOpen) {
            const qsizetype start = afterBlanks + takeOpen;
            if (start >= n || !isIdentifierStart(t[start]))
                continue;
            qsizetype longest = 1;
            while (start + longest < n && isIdentifierChar(t[start + longest]))
                ++longest;
            for (qsizetype len = longest; len >= 1; --len) {
                const qsizetype end = start + len;
                const bool close = end < n && (t[end] == u'`' || t[end] == u'"' || t[end] == u']');
                for (int takeClose = close ? 1 : 0; takeClose >= 0; --takeClose) {
                    const qsizetype afterClose = end + takeClose;
                    qsizetype trailing = 0;
                    while (afterClose + trailing < n && isBlank(t[afterClose + trailing]))
                        ++trailing;
                    for (qsizetype s = trailing; s >= 0; --s) {
                        const qsizetype r = afterClose + s;
                        // (?:(?:where|order)\s.*)? then $: the rest after the keyword and a blank
                        // is taken whole; without the group the end must follow (a last line feed,
                        // which $ also allows, is taken by the blanks before).
                        const bool clause = (wordAt(t, n, r, "where") || wordAt(t, n, r, "order")) &&
                                            r + 5 < n && isBlank(t[r + 5]);
                        if (clause || r == n)
                            return QString(reinterpret_cast<const QChar*>(t + start), len);
                    }
                }
            }
        }
    }
    return std::nullopt;
}

QString byPattern(const QString& sql) {
    static const QRegularExpression single(
        QStringLiteral("^\\s*select\\s.+?\\sfrom\\s+[`\"\\[]?([A-Za-z_][A-Za-z0-9_]*)[`\"\\]]?\\s*(?:(?:"
                       "where|order)\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = single.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString singleSelectTable(const QString& sql) {
    const char16_t* t = reinterpret_cast<const char16_t*>(sql.utf16());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i)
        if (t[i] > 0x7f)
            return byPattern(sql); // case folding beyond ASCII is the pattern's
    qsizetype p = 0;
    while (p < n && isBlank(t[p]))
        ++p;
    if (!wordAt(t, n, p, "select") || p + 6 >= n || !isBlank(t[p + 6]))
        return {};
    p += 7;
    // .+? takes at least one character and then as few as it can: the first " from " (any blanks)
    // whose rest fits wins.
    for (qsizetype j = p + 1; j + 5 < n; ++j)
        if (isBlank(t[j]) && wordAt(t, n, j + 1, "from") && isBlank(t[j + 5]))
            if (auto table = tableAfterFrom(t, n, j + 5))
                return *table;
    return {};
}

} // namespace zeq
