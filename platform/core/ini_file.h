#pragma once
// INI files: "[section]" lines and "key=value" lines. Section and key names match without regard to
// ASCII case; ";" and "#" start comment lines; the first of duplicate keys wins. Reading decodes
// UTF-8 (a BOM is skipped) and falls back to the ANSI code page of FormatSettings when the bytes
// are not valid UTF-8. Writing edits lines in place, so other sections, comments and the order
// survive, and saves UTF-8 through a temporary file that replaces the target only when complete.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zeq {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    // Reads the file. A missing file reads as empty (returns false); an unreadable one throws
    // std::runtime_error naming the path.
    bool load();
    // Parses text already in memory (for downloaded or embedded files).
    void loadBytes(const QByteArray& bytes);
    // True when the last load decoded through the ANSI fallback.
    bool usedFallback() const { return usedFallback_; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // An optional sign and decimal digits within 32 bits; anything else yields def.
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void eraseSection(const QString& section);

    // Writes the lines back to path() (UTF-8, the line ending the file had). Throws
    // std::runtime_error with the path when the file cannot be written; the old file then stays.
    void save() const;
    QByteArray toBytes() const;

    static bool parseInteger(const QString& text, int& value);

private:
    struct Line {
        QString text;
    };
    // Index of the section's header line, or -1.
    int findSection(const QString& section) const;
    // Index of the key's line within the section starting at header, or -1.
    int findKey(int header, const QString& key) const;
    int sectionEnd(int header) const;
    // The section headers by lower-cased name (first one wins) and in order, built on first use
    // after a change, so that reading many sections stays linear in the file's size.
    void buildIndex() const;
    void changed() { indexed_ = false; }

    QString path_;
    std::vector<QString> lines_;
    mutable bool indexed_ = false;
    mutable QHash<QString, int> sectionIndex_;
    mutable std::vector<int> headers_;
    QString eol_ = QStringLiteral("\n");
    bool usedFallback_ = false;
};

} // namespace zeq
