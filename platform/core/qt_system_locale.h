#pragma once
// Qt's system locale (QLocale::system()) for this process only. Qt's own widgets format with it
// where QLocale::setDefault does not reach, such as the sizes and dates of the file dialog's list.
#include <QByteArray>
#include <QString>

namespace zeq {

// Makes QLocale::system() the locale called name (such as "sk_SK.UTF-8") whatever the environment
// says. Qt on Unix reads the locale variables once, when the system locale is first asked for, so
// this must run before anything asks (before the QApplication object). The environment is given
// back right afterwards: the C library's locale, which QCoreApplication sets from it, and the
// locale of child processes stay the user's. Returns whether Qt now reports that locale's language.
bool setQtSystemLocale(const QByteArray& name);

// The locale name of the system's number formats by the POSIX precedence (LC_ALL, then
// LC_NUMERIC, then LANG, else "C"): what QLocale::system() reads them from on Unix.
QString systemNumericLocaleName();

} // namespace zeq
