#include "platform/dataset/declared_type.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace zeq {
namespace {

// The kind a declared type names, from its upper-case text (contains() tells whether a word
// occurs in it), and the size in its first parenthesis of digits.
template <typename Contains> FieldKind kindFromUpperType(const Contains& contains, int size) {
    // 64-bit integers keep their own kind, as they do on the server.
    if (contains("BIGINT") || contains("INT8") || contains("INT64"))
        return FieldKind::LargeInt;
    if (contains("INT"))
        return FieldKind::Integer;
    if (contains("DATETIME") || contains("TIMESTAMP"))
        return FieldKind::DateTime;
    if (contains("TIME"))
        return FieldKind::Time;
    if (contains("DATE"))
        return FieldKind::Date;
    if (contains("CHAR"))
        return size > 0 ? FieldKind::String : FieldKind::Memo;
    if (contains("TEXT") || contains("CLOB"))
        return FieldKind::Memo;
    if (contains("REAL") || contains("FLOA") || contains("DOUB") || contains("NUMERIC") ||
        contains("DECIMAL"))
        return FieldKind::Float;
    if (contains("BOOL"))
        return FieldKind::Boolean;
    if (contains("BLOB"))
        return FieldKind::Bytes;
    return FieldKind::Unknown;
}

} // namespace

// The general form, through Qt's upper case and a pattern for the size.
FieldKind kindFromAnyDeclaredType(const QString& declared, int& size) {
    const QString t = declared.toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)"));
    const auto m = sizeRe.match(t);
    size = m.hasMatch() ? m.captured(1).toInt() : 0;
    return kindFromUpperType([&t](const char* word) { return t.contains(QLatin1String(word)); }, size);
}

// Declared types are short ASCII words ("INTEGER", "VARCHAR(512)"): upper-cased into a local
// buffer and searched there, which finds what the general form finds; other text goes that way.
FieldKind kindFromDeclaredType(const QString& declared, int& size) {
    std::array<char, 64> buffer;
    if (declared.size() > qsizetype(buffer.size()))
        return kindFromAnyDeclaredType(declared, size);
    for (qsizetype i = 0; i < declared.size(); ++i) {
        const char16_t c = declared.at(i).unicode();
        if (c >= 0x80)
            return kindFromAnyDeclaredType(declared, size);
        buffer[size_t(i)] = c >= u'a' && c <= u'z' ? char(c - (u'a' - u'A')) : char(c);
    }
    const std::string_view t(buffer.data(), size_t(declared.size()));
    // The first "(" followed by digits; a number too large for an int gives 0, as toInt() does.
    size = 0;
    for (size_t open = t.find('('); open != std::string_view::npos; open = t.find('(', open + 1)) {
        size_t end = open + 1;
        qint64 n = 0;
        while (end < t.size() && t[end] >= '0' && t[end] <= '9') {
            n = std::min<qint64>(n * 10 + (t[end] - '0'), qint64(std::numeric_limits<int>::max()) + 1);
            ++end;
        }
        if (end > open + 1) {
            size = n > std::numeric_limits<int>::max() ? 0 : int(n);
            break;
        }
    }
    return kindFromUpperType([t](const char* word) { return t.find(word) != std::string_view::npos; }, size);
}

} // namespace zeq
