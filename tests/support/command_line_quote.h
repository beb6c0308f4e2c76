#pragma once
// Quotes one argument after the program name so that zeqSplitCommandLine gives it back unchanged:
// in double quotes, with the backslashes before a quote (and before the closing quote) doubled.
#include <QString>

inline QString quoteCommandLineArgument(const QString& arg) {
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (QChar c : arg) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            out += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, QLatin1Char('\\'));
    return out + QLatin1Char('"');
}
