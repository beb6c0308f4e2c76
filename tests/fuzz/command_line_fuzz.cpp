// links: zeq_utility
// Any command line must split without crashing, and the arguments it gives, quoted again by the
// same rules and joined with blanks, must split into the same arguments.
#include "utility/zeq_dos_thread.h"

#include <cstddef>
#include <cstdint>

namespace {

// An argument after the program name: in quotes, with backslashes doubled before a quote.
QString quoteArgument(const QString& arg) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList args = zeq::zeqSplitCommandLine(line);
    if (args.isEmpty())
        return 0;
    // The program name takes no quote into it and keeps its backslashes: quotes around it suffice.
    if (args.first().contains(QLatin1Char('"')))
        __builtin_trap();
    QString again = QLatin1Char('"') + args.first() + QLatin1Char('"');
    for (qsizetype i = 1; i < args.size(); ++i)
        again += QLatin1Char(' ') + quoteArgument(args[i]);
    if (zeq::zeqSplitCommandLine(again) != args)
        __builtin_trap();
    return 0;
}
