/*
 * Keeps an INI file as a vector of text lines, so a write changes only the lines it touches.
 * Section headers are found through an index built lazily on first lookup. The index maps each
 * lower-cased name to its first header line and also keeps all header lines in order. changed()
 * drops the index whenever lines are inserted or removed. A section runs from its header to the
 * next header line. Reads go findSection, then findKey within that range, then parse the found
 * line again; writes rewrite that line, insert a key line or append a whole section.
 */
#include "platform/core/ini_file.h"

#include "platform/core/code_page.h"
#include "platform/core/format_settings.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

namespace zeq {
namespace {

// Folds only A to Z, where adding 32 turns 'A' into 'a'; every other character, accented letters
// included, must match exactly.
bool asciiEqualNoCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

QString asciiLower(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

bool isComment(QStringView t) {
    return t.startsWith(u';') || t.startsWith(u'#');
}

// "[name]" → name; empty optional for other lines.
bool sectionName(const QString& line, QStringView& name) {
    // Text after the closing bracket is ignored, so "[main] ; note" names main; "[]" gives an
    // empty name and still counts as a header.
    const QStringView t = QStringView(line).trimmed();
    if (t.size() < 2 || t.front() != u'[')
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyValue(const QString& line, QStringView& key, QStringView& value) {
    const QStringView t = QStringView(line).trimmed();
    if (t.isEmpty() || isComment(t) || t.front() == u'[')
        return false;
    const qsizetype eq = t.indexOf(u'=');
    // Splits at the first '=', so the value may contain more of them; a line without '=', or one
    // that starts with it, has no key.
    if (eq <= 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return !key.isEmpty();
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::load() {
    // The index is dropped and the lines cleared before the existence check, so a missing file
    // leaves an empty document.
    changed();
    lines_.clear();
    usedFallback_ = false;
    QFile f(path_);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path_ + ": " + f.errorString()).toStdString());
    loadBytes(f.readAll());
    return true;
}

void IniFile::loadBytes(const QByteArray& raw) {
    changed();
    lines_.clear();
    usedFallback_ = false;
    QByteArray bytes = raw;
    // The BOM is removed first so that it does not become part of the first line's text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text;
    if (auto utf8 = CodePage::decodeStrict(bytes, 65001)) {
        text = *utf8;
    } else {
        text = CodePage::decode(bytes, formatSettings().ansiCodePage);
        usedFallback_ = true;
    }
    // One CRLF anywhere makes CRLF the ending of every line on output. The pairs are then folded
    // so that splitting at '\n' finds each line: "a\r\nb\r\n" gives the lines a and b.
    eol_ = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList parts = text.split(u'\n');
    for (const QString& p : parts)
        lines_.push_back(p);
    // A final line break leaves one empty piece that is not a line of its own.
    if (!lines_.empty() && lines_.back().isEmpty())
        lines_.pop_back();
}

void IniFile::buildIndex() const {
    if (indexed_)
        return;
    sectionIndex_.clear();
    headers_.clear();
    // Headers are collected in ascending line order, which the binary search in sectionEnd depends
    // on.
    for (size_t i = 0; i < lines_.size(); ++i) {
        QStringView name;
        if (sectionName(lines_[i], name)) {
            headers_.push_back(static_cast<int>(i));
            const QString key = asciiLower(name);
            if (!sectionIndex_.contains(key))
                sectionIndex_.insert(key, static_cast<int>(i));
        }
    }
    indexed_ = true;
}

int IniFile::findSection(const QString& section) const {
    buildIndex();
    return sectionIndex_.value(asciiLower(section), -1);
}

int IniFile::sectionEnd(int header) const {
    buildIndex();
    const auto next = std::upper_bound(headers_.begin(), headers_.end(), header);
    return next == headers_.end() ? static_cast<int>(lines_.size()) : *next;
}

int IniFile::findKey(int header, const QString& key) const {
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        QStringView k, v;
        if (keyValue(lines_[static_cast<size_t>(i)], k, v) && asciiEqualNoCase(k, key))
            return i;
    }
    return -1;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QStringList IniFile::sections() const {
    QStringList out;
    // Walks the lines rather than the index, so a duplicated section name is listed once per
    // header, in file order.
    for (const QString& l : lines_) {
        QStringView name;
        if (sectionName(l, name))
            out << name.toString();
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const int h = findSection(section);
    if (h < 0)
        return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        QStringView k, v;
        if (keyValue(lines_[static_cast<size_t>(i)], k, v))
            out << k.toString();
    }
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int i = findKey(h, key);
    if (i < 0)
        return def;
    QStringView k, v;
    // The found line is parsed again only to take its value; findKey has already shown that it
    // parses.
    keyValue(lines_[static_cast<size_t>(i)], k, v);
    return v.toString();
}

bool IniFile::parseInteger(const QString& text, int& value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        i = 1;
    }
    if (i >= t.size())
        return false;
    // Sums in 64 bits and stops once past 2^31, so a long string of digits cannot overflow v,
    // while -2147483648 is still admitted.
    long long v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    // For example, "-2147483648" passes here, while "2147483648" fails here after the loop.
    if (v > 2147483647LL || v < -2147483648LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    int v = 0;
    return parseInteger(readString(section, key), v) ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    const QString s = readString(section, key);
    // A missing or empty value gives def. After that comes true or false in any ASCII case, then
    // any integer, with nonzero meaning true; "yes" gives def.
    if (s.isEmpty())
        return def;
    if (asciiEqualNoCase(s, u"true"))
        return true;
    if (asciiEqualNoCase(s, u"false"))
        return false;
    int v = 0;
    return parseInteger(s, v) ? v != 0 : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const int h = findSection(section);
    if (h < 0) {
        // A blank line separates the new section from non-blank text above it.
        if (!lines_.empty() && !lines_.back().trimmed().isEmpty())
            lines_.push_back(QString());
        lines_.push_back(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.push_back(key + QLatin1Char('=') + value);
        // A header line was added, so the index must be rebuilt.
        changed();
        return;
    }
    const int i = findKey(h, key);
    if (i >= 0) {
        QStringView k, v;
        keyValue(lines_[static_cast<size_t>(i)], k, v);
        // Keeps the key as spelled in the file and rebuilds the rest of the line; no line moves,
        // so the index stays valid.
        lines_[static_cast<size_t>(i)] = k.toString() + QLatin1Char('=') + value;
        return;
    }
    // After the section's last non-blank line.
    int at = sectionEnd(h);
    // Backs over trailing blank lines. With header 3, "a=1" at 4, a blank at 5 and the next header
    // at 6, at goes from 6 to 5, and the key lands at 5.
    while (at - 1 > h && lines_[static_cast<size_t>(at - 1)].trimmed().isEmpty())
        --at;
    lines_.insert(lines_.begin() + at, key + QLatin1Char('=') + value);
    // The insert shifts every later header, so the index is dropped.
    changed();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    // Written as 1 or 0, which readBool reads back through parseInteger.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString& section) {
    const int h = findSection(section);
    if (h < 0)
        return;
    const int end = sectionEnd(h);
    // Removes the header and every line up to the next header; when a name is duplicated, only its
    // first section is removed.
    lines_.erase(lines_.begin() + h, lines_.begin() + end);
    changed();
}

QByteArray IniFile::toBytes() const {
    QString out;
    // Each line, the last included, gets eol_, and the text is UTF-8 even after an ANSI fallback
    // load.
    for (const QString& l : lines_)
        out += l + eol_;
    return out.toUtf8();
}

void IniFile::save() const {
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path_ + ": " + f.errorString()).toStdString());
    f.write(toBytes());
    // Only commit() replaces the target; until it succeeds, the old file stays untouched.
    if (!f.commit())
        throw std::runtime_error(("cannot write " + path_ + ": " + f.errorString()).toStdString());
}

} // namespace zeq
