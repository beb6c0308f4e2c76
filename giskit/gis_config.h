#pragma once
// A layer's configuration: keys and values, names compared without regard to case. Hosts fill it in
// code or the layer reads it from its configuration file (an INI file, section "Layer").
#include <QHash>
#include <QString>

class TGIS_Config {
public:
    bool load(const QString& iniPath);
    void clear() { values_.clear(); }
    bool Exists(const QString& key) const { return values_.contains(key.toUpper()); }
    QString ReadString(const QString& key, const QString& def = {}) const;
    int ReadInteger(const QString& key, int def) const;
    bool ReadBoolean(const QString& key, bool def) const;
    double ReadFloat(const QString& key, double def) const;
    void WriteString(const QString& key, const QString& value) { values_.insert(key.toUpper(), value); }
    void WriteInteger(const QString& key, int value) { WriteString(key, QString::number(value)); }

private:
    QHash<QString, QString> values_;
};
