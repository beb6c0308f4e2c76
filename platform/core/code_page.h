#pragma once
// Conversion between text and the byte encodings of Windows code pages (1250, 852, 437, 1252, ...)
// and UTF-8 (65001), through ICU converters.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

namespace zeq {

class CodePage {
public:
    // The ICU converter name for a Windows code page number ("windows-1250", "ibm-852", "UTF-8");
    // empty when ICU has no converter for it.
    static QString converterName(int codePage);
    static bool isSupported(int codePage);

    // Decodes bytes; undecodable bytes become U+FFFD. An unsupported code page decodes as Latin-1.
    static QString decode(const QByteArray& bytes, int codePage);
    // Decodes strictly: empty optional when a byte sequence is not valid in the code page.
    static std::optional<QString> decodeStrict(const QByteArray& bytes, int codePage);
    // Encodes text; characters the code page lacks become its substitution character ("?" or 0x1A
    // as the code page defines; ICU's substitute is used). Unsupported code pages encode as Latin-1.
    static QByteArray encode(const QString& text, int codePage);
    // Encodes text and adds to unencodable the number of characters the code page lacks; each of
    // them becomes "?". Unsupported code pages encode as Latin-1, counting what Latin-1 lacks.
    static QByteArray encode(const QString& text, int codePage, qsizetype& unencodable);
    // Strict UTF-8 check (no overlongs, no surrogates), as a reader that "reports an error".
    static bool isValidUtf8(const QByteArray& bytes);
};

// One converter for many texts of one code page (an export's every value): what
// CodePage::encode does, without opening a converter per text.
class CodePageEncoder {
public:
    // counting: characters the code page lacks become "?" and are counted (the three-argument
    // CodePage::encode); otherwise ICU's substitute, uncounted.
    explicit CodePageEncoder(int codePage, bool counting = true);
    ~CodePageEncoder();
    CodePageEncoder(const CodePageEncoder&) = delete;
    CodePageEncoder& operator=(const CodePageEncoder&) = delete;
    QByteArray encode(const QString& text, qsizetype& unencodable);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One converter for many byte strings of one code page (a reader's every value): what
// CodePage::decode and CodePage::decodeStrict do, without opening a converter per value.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    QString decode(QByteArrayView bytes);
    std::optional<QString> decodeStrict(QByteArrayView bytes);

private:
    std::optional<QString> convert(QByteArrayView bytes, bool strict);
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zeq
