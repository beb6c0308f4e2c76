/*
 * Splits text into Result at any separator character, keeping double-quoted runs whole when quotes
 * is set; each field is trimmed and loses one pair of matching outer quotes.
 */
#include "giskit/gis_tokenizer.h"

namespace {

// Trims characters up to the blank, as the kit's Trim does (tabs and control codes included).
QString trimLow(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

QString unquote(const QString& field) {
    if (field.size() >= 2) {
        const QChar q = field.front();
        // A doubled quote inside becomes one: 'it''s' gives it's.
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && field.back() == q) {
            QString inner = field.mid(1, field.size() - 2);
            inner.replace(QString(2, q), QString(q));
            return inner;
        }
    }
    return field;
}

} // namespace

void TGIS_Tokenizer::Execute(const QString& text, const QString& separators, bool quotes) {
    Result.clear();
    const QString s = trimLow(text);
    const qsizetype n = s.size();
    QString cur;
    bool inQuote = false;
    qsizetype i = 0;
    auto push = [&]() { Result << unquote(trimLow(cur)); };
    while (i < n) {
        const QChar c = s[i];
        // The quote stays in the field for unquote to strip later; single quotes never hold
        // separators in.
        if (quotes && c == QLatin1Char('"')) {
            inQuote = !inQuote;
            cur += c;
            ++i;
            continue;
        }
        if (!inQuote && separators.contains(c)) {
            push();
            cur.clear();
            ++i;
            // Blanks, tabs and repeated separators are swallowed, so "a,,b" gives two fields.
            while (i < n &&
                   (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || separators.contains(s[i])))
                ++i;
            continue;
        }
        cur += c;
        ++i;
    }
    // A trailing separator adds no empty field; empty input leaves Result empty.
    if (!cur.isEmpty())
        push();
}
