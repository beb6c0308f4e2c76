#pragma once
// Pieces of the VGI/VKM reader that need no layer: the gon rule, the point-number split, the
// attribute list split, the text of a text record, and the ring and line-piece splitting of an
// object's parts. None raises an error; the number conversions stay with the reader.
#include "vgi/model/vgi_records.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vgi::layer {

// A rotation in gon as read from "U=" (its low 16 bits, so 32768 and above are negative) turned into
// whole degrees: round(v / 400 * 360), ties to even, then the remainder modulo 360 with the sign kept.
int16_t gonToDegrees(int32_t value);

// The point-number text of "C=": more than 4 characters carry a base in front (at most 4
// characters, those before the last 4), padded with "0" to 4. Returns the base text (empty when
// there is none) and leaves the point number in cislo.
QString splitPointNumber(QString& cislo);

// A decimal number of a record (DotStrToFloat); infinite values are an error like malformed ones.
double finiteNumber(QStringView text);
// The same for characters given as their Latin-1 bytes.
double finiteNumber(QLatin1StringView text);
// A coordinate of a record in kit axes: the number's absolute value negated.
double kitCoordinate(QStringView text);
double kitCoordinate(QLatin1StringView text);

// A new point at the two coordinates of a line record: height, numbers, origin, key, symbol and
// rotation 0, scale 1, accuracy class 3; the other fields keep what the last point left.
void startPoint(TVastorLiniovyPrvok& b, QStringView first, QStringView second);
void startPoint(TVastorLiniovyPrvok& b, QLatin1StringView first, QLatin1StringView second);

// to = from through the copy constructor: nearly every point has no texts, and the constructor
// copies their empty strings inline where the assignment calls out once for each of the three.
inline void copyPoint(TVastorLiniovyPrvok& to, const TVastorLiniovyPrvok& from) {
    static_assert(std::is_nothrow_copy_constructible_v<TVastorLiniovyPrvok>);
    if (&to == &from)
        return;
    std::destroy_at(&to);
    std::construct_at(&to, from);
}

// text equals the upper-case ASCII word when its letters a to z are taken as upper case (as
// asciiUpper would make them), without a copy.
bool equalsAsciiUpper(QStringView text, QLatin1StringView word);
bool equalsAsciiUpper(QLatin1StringView text, QLatin1StringView word);

// Every "," of txt becomes ".".
QString txtNahradCiarky(const QString& txt);

// One name and value of an attribute record.
struct AttributePair {
    QString nazov;
    QString obsah;
};
// The attributes that one name and value give, in order: JHP/JHT take a decimal comma; otherwise a
// value with a "," outside double quotes is a list ("12,DRP=3" gives the value 12 and DRP=3, a
// piece without "=" after the comma is dropped). listForm false keeps the value whole. A loop, so
// a long list costs no stack.
std::vector<AttributePair> splitAttribute(const QString& nazov, const QString& obsah, bool listForm = true);
// The same into out, emptied first (its storage kept for the next record).
void splitAttribute(const QString& nazov, const QString& obsah, bool listForm,
                    std::vector<AttributePair>& out);
// Position (0-based) of the first "," of s from position from on that lies outside double quotes,
// or -1.
qsizetype unquotedComma(const QString& s, qsizetype from = 0);
// JHP and JHT (in either case) take a decimal comma in their value, not a list.
bool takesDecimalComma(QStringView nazov);

// The leading ASCII digits of text (0 without any) as a T, the number valInt reads; false when
// they exceed T's range. View is QStringView or QLatin1StringView.
template <typename T, typename View> bool leadingDigitsToInt(View text, T& value) {
    value = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = char16_t(text[i].unicode());
        if (c < u'0' || c > u'9')
            break;
        const T digit = T(c - u'0');
        if (value > (std::numeric_limits<T>::max() - digit) / 10)
            return false;
        value = T(value * 10 + digit);
    }
    return true;
}

// The fields of a line without double quotes, as the tokenizer splits it with blanks and tabs as
// separators: the line trimmed of control characters and blanks, split at runs of blanks and tabs,
// each field trimmed the same way and taken out of single quotes (a doubled one inside as one).
// False, with fields untouched, for a line with a double quote.
// quotes false tells that the line holds no quote of either kind, which spares the look for them.
// With spare, the strings a shorter line leaves over wait there for the fields of longer lines.
bool splitFields(const QString& line, QStringList& fields, bool quotes = true, QStringList* spare = nullptr);
// The fields of a line as views into it.
using FieldViews = QVarLengthArray<QStringView, 16>;
// The same split as splitFields as views of line, for a line without any quote (false, fields
// untouched, for a line with a single or double quote).
bool splitFieldViews(QStringView line, FieldViews& fields);
// The split of splitFieldViews for a line known to hold no quote.
void scanFieldViews(QStringView line, FieldViews& fields);
// The same split of a line of Latin-1 bytes (the stream's bytes of a plain ASCII line).
using LatinViews = QVarLengthArray<QLatin1StringView, 16>;
void scanFieldViews(QLatin1StringView line, LatinViews& fields);
// Position of the first character c of text from position from on, or -1 (a byte search for
// Latin-1 text).
qsizetype indexOfChar(QStringView text, char c, qsizetype from = 0);
qsizetype indexOfChar(QLatin1StringView text, char c, qsizetype from = 0);

// A field of a read line, or the line itself: the stream's bytes of a plain ASCII line (each byte
// its own character in every code page) or the characters of a decoded line. Code written once
// for both reads it through visit(), which hands over the typed view.
class FieldView {
public:
    constexpr FieldView() noexcept = default;
    FieldView(QLatin1StringView v) noexcept : data_(v.data()), size_(v.size()), wide_(false) {}
    FieldView(QStringView v) noexcept : data_(v.utf16()), size_(v.size()), wide_(true) {}

    qsizetype size() const noexcept { return size_; }
    // Characters of a decoded line (else bytes).
    bool isWide() const noexcept { return wide_; }
    bool isEmpty() const noexcept { return size_ == 0; }
    QChar operator[](qsizetype i) const noexcept {
        return wide_ ? QChar(static_cast<const char16_t*>(data_)[i])
                     : QChar(QLatin1Char(static_cast<const char*>(data_)[i]));
    }
    QChar front() const noexcept { return (*this)[0]; }
    QChar back() const noexcept { return (*this)[size_ - 1]; }
    FieldView sliced(qsizetype pos) const noexcept { return sliced(pos, size_ - pos); }
    FieldView sliced(qsizetype pos, qsizetype n) const noexcept {
        FieldView v = *this;
        v.data_ = wide_ ? static_cast<const void*>(static_cast<const char16_t*>(data_) + pos)
                        : static_cast<const void*>(static_cast<const char*>(data_) + pos);
        v.size_ = n;
        return v;
    }
    FieldView first(qsizetype n) const noexcept { return sliced(0, n); }
    // f(QStringView) or f(QLatin1StringView), as the field is held.
    template <typename F> decltype(auto) visit(F&& f) const {
        if (wide_)
            return f(QStringView(static_cast<const char16_t*>(data_), size_));
        return f(QLatin1StringView(static_cast<const char*>(data_), size_));
    }
    QString toString() const {
        return visit([](auto v) { return v.toString(); });
    }

private:
    const void* data_ = nullptr;
    qsizetype size_ = 0;
    bool wide_ = false;
};
// The fields of one read line.
using LineFields = QVarLengthArray<FieldView, 16>;
// The split of scanFieldViews into views of either kind.
void scanFieldViews(FieldView line, LineFields& fields);
// Views of the strings of fields.
LineFields viewsOf(const QStringList& fields);
// views made the views of fields, in place: Qt 6.4's move assignment of a QVarLengthArray that
// holds memory of its own leaks that memory.
void assignViews(LineFields& views, const QStringList& fields);
// The forms above for a field of either kind.
double finiteNumber(FieldView text);
double kitCoordinate(FieldView text);
void startPoint(TVastorLiniovyPrvok& b, FieldView first, FieldView second);
bool equalsAsciiUpper(FieldView text, QLatin1StringView word);
qsizetype indexOfChar(FieldView text, char c, qsizetype from = 0);
QString textOfTextRecord(FieldView line, bool& found);

// The text of a text record line: between the first single quote and the next one (to the end
// without one), else the same with double quotes; it holds no quote of that kind. found is
// false when the line holds no quote at all.
QString textOfTextRecord(QStringView line, bool& found);
QString textOfTextRecord(QLatin1StringView line, bool& found);

// Ranges [od, do] of the points of one part, as indices into the part.
using PointRanges = std::vector<std::pair<int32_t, int32_t>>;
// Rings of a part of a closed layer: a ring ends at a point nearer than 0.001 to its predecessor or
// at a join that is not drawn (P, NL, NR, NC), except that an exactly repeated point with such a
// join stays in the ring; rings of fewer than 4 points are dropped. Appended to rings.
void ringRanges(const TVastorLiniovyPrvok* p, int32_t n, PointRanges& rings);
// Line pieces of a part of a line layer: a piece goes on with "L" joins at least 0.005 long; any
// other join starts a new piece, a shorter step too. Pieces of one point are dropped. Appended to
// pieces.
void pieceRanges(const TVastorLiniovyPrvok* p, int32_t n, PointRanges& pieces);

} // namespace vgi::layer
