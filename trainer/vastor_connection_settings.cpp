/*
 * Reads the question bank's connection settings from the [vastor] section of an ini file into a
 * VastorConnectionSettings. Any exception while loading, a missing file and a missing section each
 * become a DatabaseError that names the file.
 */
#include "trainer/vastor_connection_settings.h"

#include "platform/core/ini_file.h"
#include "platform/dataset/database_error.h"

namespace zeq {

VastorConnectionSettings VastorConnectionSettings::load(const QString& path) {
    IniFile ini(path);
    bool found = false;
    try {
        found = ini.load();
    } catch (const std::exception&) {
        throw DatabaseError(
            QStringLiteral("nastavenia spojenia s databázou otázok sa nedajú prečítať zo súboru %1")
                .arg(path));
    }
    if (!found || !ini.sectionExists(QStringLiteral("vastor")))
        throw DatabaseError(
            QStringLiteral("nastavenia spojenia s databázou otázok chýbajú: súbor %1, oddiel [vastor]")
                .arg(path));
    const QString s = QStringLiteral("vastor");
    VastorConnectionSettings c;
    // Server, Port, CharacterSet and UseSSL fall back to the values of a fresh
    // VastorConnectionSettings, while Database, User_Name and Password take readString's own
    // default when their keys are absent.
    c.Server = ini.readString(s, QStringLiteral("Server"), c.Server);
    c.Port = ini.readInteger(s, QStringLiteral("Port"), c.Port);
    c.Database = ini.readString(s, QStringLiteral("Database"));
    c.User_Name = ini.readString(s, QStringLiteral("User_Name"));
    c.Password = ini.readString(s, QStringLiteral("Password"));
    c.CharacterSet = ini.readString(s, QStringLiteral("CharacterSet"), c.CharacterSet);
    c.UseSSL = ini.readBool(s, QStringLiteral("UseSSL"), c.UseSSL);
    return c;
}

} // namespace zeq
