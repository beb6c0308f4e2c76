// links: zeq_utility
// Any command line must split without crashing, and the arguments it gives, quoted again by the
// same rules and joined with blanks, must split into the same arguments.
#include "tests/support/command_line_quote.h"
#include "utility/zeq_dos_thread.h"

#include <cstddef>
#include <cstdint>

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
        again += QLatin1Char(' ') + quoteCommandLineArgument(args[i]);
    if (zeq::zeqSplitCommandLine(again) != args)
        __builtin_trap();
    return 0;
}
