#pragma once
// Number texts in the kit's dot form, file names for temporary and backup copies, and the kit's
// system code page.
#include <QString>

// Reads a decimal number with "." or "," as the separator, an optional sign and exponent; blanks
// around it are allowed. Anything else raises EGIS_Exception.
double DotStrToFloat(const QString& text);

// The shortest general form with up to 15 significant digits and "." as the separator: 0.3 for
// 0.1 + 0.2, "0" for -0, "1E20" and "1E-7" where the plain form would be too long.
QString DotFloatToStr(double value);

// The path followed by "~tmp".
QString GetTemporaryName(const QString& path);
// "~" after the dot of the extension ("a.vgi" gives "a.~vgi"); ".~" appended without extension.
QString GetBackupName(const QString& path);
// The absolute form of path, relative paths taken against base (the current folder when empty).
QString GetPathAbsolute(const QString& base, const QString& path);

// Puts text in place of the first "%s" of a message template.
QString GisFormatText(const QString& tmpl, const QString& text);

// The kit's system code page (the GIS system code page of the process settings).
int GisSystemCodePage();
