/*
 * Converts between QString and the bytes of numbered code pages through ICU converters.
 * converterName maps a number to an ICU name once and caches it under a mutex. The decoder and
 * encoder each open one converter in their constructor and reuse it for every later call; without
 * a converter, or when a non-strict conversion fails, they fall back to Latin-1. For names
 * beginning with "ibm-", the PC control rotation is undone after decoding and applied before
 * encoding. The static CodePage functions build a fresh decoder or encoder for each call.
 */
#include "platform/core/code_page.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <vector>

namespace zeq {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Null when the number has no name or ICU cannot open it; the decoder and encoder then take their
// Latin-1 paths.
Converter openConverter(int codePage) {
    const QString name = CodePage::converterName(codePage);
    if (name.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name.toLatin1().constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return c;
}

// ICU's IBM PC tables (437, 852, 866 ...) treat 0x1A, 0x1C and 0x7F as IBM "PC data" and rotate
// them (0x1A → U+001C, 0x1C → U+007F, 0x7F → U+001A); the Windows code pages of the same numbers
// map each of these bytes to itself, so the rotation is undone on both ways.
bool rotatesPcControls(int codePage) {
    // Only the default branch of lookUpConverterName makes "ibm-" names, so 437 or 852 rotate
    // while 1250..1258 and the named pages such as 65001 do not.
    return CodePage::converterName(codePage).startsWith(QLatin1String("ibm-"));
}

void undoPcRotationAfterDecode(QString& text) {
    for (QChar& ch : text) {
        switch (ch.unicode()) {
        case 0x1C:
            ch = QChar(0x1A);
            break;
        case 0x7F:
            ch = QChar(0x1C);
            break;
        case 0x1A:
            ch = QChar(0x7F);
            break;
        default:
            break;
        }
    }
}

void applyPcRotationBeforeEncode(QString& text) {
    for (QChar& ch : text) {
        switch (ch.unicode()) {
        case 0x1A:
            ch = QChar(0x1C);
            break;
        case 0x1C:
            ch = QChar(0x7F);
            break;
        case 0x7F:
            ch = QChar(0x1A);
            break;
        default:
            break;
        }
    }
}

} // namespace

static QString lookUpConverterName(int codePage) {
    QString name;
    // A few pages have fixed ICU names; 1250..1258 become "windows-N", any other positive number
    // becomes "ibm-N" (852 gives "ibm-852"), and zero or a negative number stays empty.
    switch (codePage) {
    case 65001:
        name = QStringLiteral("UTF-8");
        break;
    case 1200:
        name = QStringLiteral("UTF-16LE");
        break;
    case 20127:
        name = QStringLiteral("US-ASCII");
        break;
    case 28591:
        name = QStringLiteral("ISO-8859-1");
        break;
    case 28592:
        name = QStringLiteral("ISO-8859-2");
        break;
    default:
        if (codePage >= 1250 && codePage <= 1258)
            name = QStringLiteral("windows-%1").arg(codePage);
        else if (codePage > 0)
            name = QStringLiteral("ibm-%1").arg(codePage);
        break;
    }
    if (name.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // The converter is opened only to prove that ICU knows the name, and every branch that holds
    // one closes it again.
    UConverter* c = ucnv_open(name.toLatin1().constData(), &status);
    // An ambiguous alias is a warning, not a failure: the converter is closed and the name is
    // still returned.
    if (U_FAILURE(status) || status == U_AMBIGUOUS_ALIAS_WARNING) {
        if (c)
            ucnv_close(c);
        if (U_FAILURE(status))
            return {};
    } else {
        ucnv_close(c);
    }
    return name;
}

// Streams convert line by line, so the name of each code page is looked up in ICU once.
QString CodePage::converterName(int codePage) {
    // Unsupported numbers are cached too, as empty names, so ICU is probed once per number; the
    // mutex guards the shared table across threads.
    static std::mutex mutex;
    static QHash<int, QString> names;
    std::lock_guard lock(mutex);
    auto it = names.constFind(codePage);
    if (it == names.constEnd())
        it = names.insert(codePage, lookUpConverterName(codePage));
    return *it;
}

bool CodePage::isSupported(int codePage) {
    return !converterName(codePage).isEmpty();
}

struct CodePageDecoder::State {
    Converter converter;
    bool rotates = false;
    // 1250..1258: ICU maps the bytes the code page leaves undefined (0x81 in 1250, say) to the C1
    // controls U+0080..U+009F and every defined byte elsewhere, so a C1 control means an undefined
    // byte.
    bool windows = false;
    // The converter stops at an invalid sequence (strict) rather than substituting U+FFFD.
    bool stopping = false;
    std::vector<UChar> out;
};

CodePageDecoder::CodePageDecoder(int codePage) : state_(std::make_unique<State>()) {
    state_->converter = openConverter(codePage);
    state_->rotates = rotatesPcControls(codePage);
    state_->windows = codePage >= 1250 && codePage <= 1258;
}

CodePageDecoder::~CodePageDecoder() = default;

QString CodePageDecoder::decode(QByteArrayView bytes) {
    // The non-strict path of convert returns a value in every branch, so this dereference never
    // meets an empty optional.
    return *convert(bytes, false);
}

std::optional<QString> CodePageDecoder::decodeStrict(QByteArrayView bytes) {
    return convert(bytes, true);
}

// ucnv_toUChars resets the converter first, so a sequence cut short in one value never runs
// into the next.
std::optional<QString> CodePageDecoder::convert(QByteArrayView bytes, bool strict) {
    // Empty input yields an empty string without touching the converter, so it counts as valid
    // even in strict mode.
    if (bytes.isEmpty())
        return QString();
    UConverter* c = state_->converter.get();
    if (!c)
        return QString::fromLatin1(bytes);
    UErrorCode status = U_ZERO_ERROR;
    // The callback is changed only when the mode differs from the previous call; stopping
    // remembers which callback is installed.
    if (strict != state_->stopping) {
        ucnv_setToUCallBack(c, strict ? UCNV_TO_U_CALLBACK_STOP : UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr,
                            nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return strict ? std::nullopt : std::optional<QString>(QString::fromLatin1(bytes));
        state_->stopping = strict;
    }
    std::vector<UChar>& out = state_->out;
    // Room for two UTF-16 units per byte plus slack; a larger result fails ucnv_toUChars and takes
    // the failure branch below.
    out.resize(static_cast<size_t>(bytes.size()) * 2 + 16);
    const int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    // A failed conversion gives an empty optional in strict mode and the bytes read as Latin-1
    // otherwise.
    if (U_FAILURE(status))
        return strict ? std::nullopt : std::optional<QString>(QString::fromLatin1(bytes));
    QString text(reinterpret_cast<const QChar*>(out.data()), n);
    if (state_->rotates)
        undoPcRotationAfterDecode(text);
    if (strict && state_->windows) {
        for (QChar ch : text)
            if (ch.unicode() >= 0x80 && ch.unicode() <= 0x9F)
                return std::nullopt;
    }
    return text;
}

QString CodePage::decode(const QByteArray& bytes, int codePage) {
    return CodePageDecoder(codePage).decode(bytes);
}

std::optional<QString> CodePage::decodeStrict(const QByteArray& bytes, int codePage) {
    return CodePageDecoder(codePage).decodeStrict(bytes);
}

namespace {

struct CountingContext {
    qsizetype count = 0;
};

// Counts every code point the converter cannot map and writes "?" for it.
void U_CALLCONV countUnmapped(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                              UChar32, UConverterCallbackReason reason, UErrorCode* err) {
    // Other reasons, such as reset or close, also reach the callback and are left alone.
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    // The context is the encoder's CountingContext registered with this callback; err is then
    // cleared so conversion goes on past the unmapped character, which becomes a single "?".
    ++static_cast<CountingContext*>(const_cast<void*>(context))->count;
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

QByteArray latin1Counted(const QString& text, CountingContext* counter) {
    // Counts per UTF-16 unit above 0xFF: a character outside the BMP is a surrogate pair and
    // counts twice.
    if (counter)
        for (QChar ch : text)
            if (ch.unicode() > 0xFF)
                ++counter->count;
    return text.toLatin1();
}

} // namespace

struct CodePageEncoder::State {
    Converter converter;
    bool rotates = false;
    bool counting = false;
    CountingContext counter;
};

CodePageEncoder::CodePageEncoder(int codePage, bool counting) : state_(std::make_unique<State>()) {
    state_->converter = openConverter(codePage);
    state_->rotates = rotatesPcControls(codePage);
    state_->counting = counting;
    // Without counting, the converter keeps ICU's default substitute; without a converter there is
    // no callback to install.
    if (state_->converter && counting) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(state_->converter.get(), countUnmapped, &state_->counter, nullptr, nullptr,
                              &status);
    }
}

CodePageEncoder::~CodePageEncoder() = default;

// ICU's substitute for what the code page lacks, or "?" with a count when counting.
QByteArray CodePageEncoder::encode(const QString& text, qsizetype& unencodable) {
    if (text.isEmpty())
        return {};
    // The count restarts at zero for each text and is then added to unencodable, so a caller's
    // total accumulates across calls.
    CountingContext* counter = state_->counting ? &state_->counter : nullptr;
    if (counter)
        counter->count = 0;
    QByteArray out;
    UConverter* c = state_->converter.get();
    if (!c) {
        out = latin1Counted(text, counter);
    } else {
        // Clears any state a previous text left in the converter.
        ucnv_resetFromUnicode(c);
        UErrorCode status = U_ZERO_ERROR;
        QString source = text;
        if (state_->rotates)
            applyPcRotationBeforeEncode(source);
        out = QByteArray(source.size() * 4 + 16, Qt::Uninitialized);
        const int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
                                          reinterpret_cast<const UChar*>(source.utf16()),
                                          static_cast<int32_t>(source.size()), &status);
        // A partial count from the failed attempt is dropped before the Latin-1 fallback counts
        // afresh.
        if (U_FAILURE(status)) {
            if (counter)
                counter->count = 0;
            out = latin1Counted(text, counter);
        } else {
            out.truncate(n);
        }
    }
    if (counter)
        unencodable += counter->count;
    return out;
}

QByteArray CodePage::encode(const QString& text, int codePage) {
    qsizetype ignored = 0;
    return CodePageEncoder(codePage, false).encode(text, ignored);
}

QByteArray CodePage::encode(const QString& text, int codePage, qsizetype& unencodable) {
    return CodePageEncoder(codePage, true).encode(text, unencodable);
}

bool CodePage::isValidUtf8(const QByteArray& bytes) {
    // Empty bytes count as valid, since the strict decode returns an empty string for them.
    return decodeStrict(bytes, 65001).has_value();
}

} // namespace zeq
