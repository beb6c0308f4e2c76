/*
 * Rewrites SQL with named parameters into positional form in one left-to-right scan. Quoted texts,
 * comments and "::" are copied unchanged, and each ":name" becomes "?" while its name is recorded
 * in order. parameterNames runs the same scan and drops repeated names.
 */
#include "platform/dataset/sql_params.h"

namespace zeq {
namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

PositionalSql toPositional(const QString& sql) {
    PositionalSql out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A quote opens a literal that runs to the matching quote. A doubled quote stays inside
        // it, and in '…' and "…" a backslash skips the next character.
        if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (sql[j] == u'\\' && c != u'`')
                    ++j;
                ++j;
            }
            // j + 1 takes in the closing quote; qMin keeps an unclosed literal ending at the end
            // of the text.
            j = qMin(j + 1, n);
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            out.sql += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // Names are kept as written and repeated, so ":id" used twice gives "id" twice with
            // two "?".
            out.names << sql.mid(i + 1, j - i - 1);
            out.sql += u'?';
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

QStringList parameterNames(const QString& sql) {
    QStringList out;
    for (const QString& name : toPositional(sql).names) {
        bool seen = false;
        for (const QString& o : out)
            seen = seen || o.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            out << name;
    }
    return out;
}

} // namespace zeq
