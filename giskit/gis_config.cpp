/*
 * Holds string settings keyed by upper-cased names and reads them back as strings, integers,
 * booleans or floats. Any missing or unreadable value yields the caller's default.
 */
#include "giskit/gis_config.h"

#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"
#include "platform/core/ini_file.h"

// Only section "Layer" is read. Its keys are written over the values already held, without
// clearing them first; if the file cannot be loaded, false is returned and nothing changes.
bool TGIS_Config::load(const QString& iniPath) {
    zeq::IniFile ini(iniPath);
    if (!ini.load())
        return false;
    const QString section = QStringLiteral("Layer");
    for (const QString& key : ini.keys(section))
        WriteString(key, ini.readString(section, key));
    return true;
}

QString TGIS_Config::ReadString(const QString& key, const QString& def) const {
    // Keys are upper-cased on both write and read, so "MinArea" and "minarea" find the same value.
    auto it = values_.constFind(key.toUpper());
    return it == values_.constEnd() ? def : *it;
}

int TGIS_Config::ReadInteger(const QString& key, int def) const {
    auto it = values_.constFind(key.toUpper());
    if (it == values_.constEnd())
        return def;
    int v = 0;
    // Surrounding blanks are ignored; text that cannot be parsed gives def.
    return zeq::IniFile::parseInteger(it->trimmed(), v) ? v : def;
}

bool TGIS_Config::ReadBoolean(const QString& key, bool def) const {
    auto it = values_.constFind(key.toUpper());
    if (it == values_.constEnd())
        return def;
    // " yes " gives true; "2" or "on" match neither list and give def.
    const QString v = it->trimmed().toUpper();
    if (v == QLatin1String("1") || v == QLatin1String("TRUE") || v == QLatin1String("YES"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("FALSE") || v == QLatin1String("NO"))
        return false;
    return def;
}

double TGIS_Config::ReadFloat(const QString& key, double def) const {
    auto it = values_.constFind(key.toUpper());
    if (it == values_.constEnd())
        return def;
    // A value that DotStrToFloat rejects with EGIS_Exception gives def; other exceptions pass
    // through to the caller.
    try {
        return DotStrToFloat(*it);
    } catch (const EGIS_Exception&) {
        return def;
    }
}
