#pragma once
// Process-wide number and code-page settings that the original took from the operating system.
// Nothing else reads the locale: code that formats numbers for files or screens asks here.
#include <QChar>

namespace zeq {

struct FormatSettings {
    // Decimal separator of the program's number formatting; taken from the system's number locale
    // (the environment) at start by initFromSystemLocale(), settable (tests set it).
    QChar decimalSeparator = QLatin1Char('.');
    // The "ANSI code page" of the original platform: the fallback encoding of text files.
    int ansiCodePage = 1250;
    // The GIS kit's system code page: the default output and input code page of layers.
    int systemCodePage = 1250;

    void initFromSystemLocale();
};

// The one instance of the process.
FormatSettings& formatSettings();

} // namespace zeq
