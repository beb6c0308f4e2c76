#pragma once
// Connection settings of the question bank: section [vastor] of the settings file beside the
// program (written by the install scripts, mode 0600), keys Server, Port, Database, User_Name,
// Password, CharacterSet, UseSSL. The password stays in memory; nothing logs or shows it.
#include <QString>

namespace zeq {

struct VastorConnectionSettings {
    QString Server = QStringLiteral("127.0.0.1");
    int Port = 3312;
    QString Database;
    QString User_Name;
    QString Password;
    QString CharacterSet = QStringLiteral("utf8");
    bool UseSSL = false;

    // Reads the file; throws DatabaseError naming the file (never its contents) when it is missing
    // or unreadable.
    static VastorConnectionSettings load(const QString& path);
};

} // namespace zeq
