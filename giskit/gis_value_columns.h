#pragma once
// The attribute values of a layer's shapes, one column per field, one row per shape. A row's value
// in a column is a kind byte and, for the kinds that need one, an integer of the column's width
// (1, 2, 4 or 8 bytes, widened as larger values come): the value itself, or where the value stands
// in the column's list of dates or reals, or where its text begins in the column's text bytes.
// Booleans and nulls are the kind byte alone, and a real that is a whole number is kept as that
// integer. Cadastral layers repeat small codes in most of their fields, so most values take a byte
// or two (none for a code that a whole column shares), and a text a byte per character and one more
// for its length. A value reads back exactly as it was stored; a row or column never written reads
// as null.
#include "giskit/gis_big_memory.h"
#include "giskit/gis_variant.h"

#include <QDateTime>
#include <QString>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

class GisValueColumns {
public:
    using Kind = TGIS_Variant::Kind;

    // The kind of the value in row, field.
    Kind kindAt(size_t row, size_t field) const;
    TGIS_Variant get(size_t row, size_t field) const;
    void set(size_t row, size_t field, const TGIS_Variant& v);
    void setNull(size_t row, size_t field) { store(row, field, Null, 0); }
    void setBool(size_t row, size_t field, bool v) { store(row, field, v ? True : False, 0); }
    void setInt64(size_t row, size_t field, int64_t v) { store(row, field, Integer, v); }
    void setFloat(size_t row, size_t field, double v);
    void setString(size_t row, size_t field, const QString& v);
    // Every value of row from row fromRow of from (the same fields).
    void copyRow(size_t row, const GisValueColumns& from, size_t fromRow);
    void clear() { columns_.clear(); }
    // Bytes the texts of field take, their own and those of texts since written over.
    size_t textBytes(size_t field) const {
        return field < columns_.size() ? columns_[field].textBytes.size() : 0;
    }

    // Typed reads with the variant's conversions (toInt64, toFloat, toString) for the values they
    // take without a rule that may fail: null, Boolean, integer, a real that is a whole number
    // (its rounding is itself) and, for the text read, text. False for the others; the caller then
    // reads the variant.
    bool readInt64(size_t row, size_t field, int64_t& out) const;
    // readInt64 for a value that fits 32 bits; false for a larger one too.
    bool readInt32(size_t row, size_t field, int32_t& out) const;
    bool readFloat(size_t row, size_t field, double& out) const;
    bool readString(size_t row, size_t field, QString& out) const;
    // Whether readString would give an empty text, without copying it; false for the kinds
    // readString leaves.
    bool readStringEmpty(size_t row, size_t field, bool& empty) const;

private:
    // What a row's integer is: none (the code alone is the value), the value itself, or where the
    // value stands in the column's reals, dates or text bytes.
    enum class Payload : uint8_t { None, Number, Real, Date, Text };
    // X(code, kind it reads as, payload): what a row holds, one row per code. Null comes first
    // (code 0), so rows a column has not reached read as null; a null and an empty text are kept
    // as their code alone, a real that is a whole number as that number. kindAt, cell and store
    // read this table; get has a case per code, which the compiler checks.
    // clang-format off
#define GIS_VALUE_CODES(X) \
    X(Null,       Null,       None) \
    X(Unassigned, Unassigned, None) \
    X(False,      Boolean,    None) \
    X(True,       Boolean,    None) \
    X(Integer,    Integer,    Number) \
    X(WholeFloat, Float,      Number) \
    X(Float,      Float,      Real) \
    X(String,     String,     Text) \
    X(NullText,   String,     None) \
    X(EmptyText,  String,     None) \
    X(Date,       Date,       Date)
    // clang-format on
#define GIS_VALUE_CODE_ENUM(code, kind, payload) code,
    enum Code : uint8_t { GIS_VALUE_CODES(GIS_VALUE_CODE_ENUM) CodeCount };
#undef GIS_VALUE_CODE_ENUM
    struct CodeRow {
        Kind kind;
        Payload payload;
    };
#define GIS_VALUE_CODE_ROW(code, kind, payload) {Kind::kind, Payload::payload},
    static constexpr CodeRow codeTable_[] = {GIS_VALUE_CODES(GIS_VALUE_CODE_ROW)};
#undef GIS_VALUE_CODE_ROW
#undef GIS_VALUE_CODES
    static_assert(std::size(codeTable_) == CodeCount);
    static constexpr const CodeRow& rowOf(Code code) {
        return codeTable_[code];
    }
    // The code carries an integer in its column.
    static constexpr bool carries(Code code) {
        return rowOf(code).payload != Payload::None;
    }
    // The value is a whole number: a Boolean (True is 1), null (0) or the row's integer.
    static constexpr bool whole(Code code) {
        const CodeRow& r = rowOf(code);
        return r.payload == Payload::Number ||
               (r.payload == Payload::None && (r.kind == Kind::Null || r.kind == Kind::Boolean));
    }
    // The value reads as a text: null (an empty one) or a kind of text.
    static constexpr bool textual(Code code) {
        return rowOf(code).kind == Kind::Null || rowOf(code).kind == Kind::String;
    }
    // An index from a negative number, or past any layer's rows or fields: a caller's fault.
    static constexpr size_t RowBound = size_t(1) << 48, FieldBound = size_t(1) << 20;
    template <class T> using Array = std::vector<T, GisBigAllocator<T>>;
    struct Column {
        // The rows' codes; while every row so far has one code (codes is empty), that code and the
        // number of rows alone (a layer's field mostly holds values of one kind). Once written, codes
        // keeps at least the row that brought the second code.
        Array<uint8_t> codes;
        size_t sameRows = 0;
        Code same = Null;
        Array<uint8_t> ints; // width bytes per row, little-endian, sign-extended
        uint8_t width = 0;
        Array<double> reals;
        // Each text as its length and width (a varint of length * 2 + wide), then its characters:
        // a byte each when all are Latin-1, else two (UTF-16, the machine's order). A text written
        // over leaves its bytes behind until they outweigh the live ones.
        Array<uint8_t> textBytes;
        size_t deadTextBytes = 0;
        std::vector<QDateTime> dates;

        bool uniform() const { return codes.empty(); }
        Code code(size_t row) const {
            assert(row < RowBound);
            if (uniform())
                return row < sameRows ? same : Null;
            return row < codes.size() ? Code(codes[row]) : Null;
        }
        size_t rows() const { return uniform() ? sameRows : codes.size(); }
        void setCode(size_t row, Code code) {
            assert(row < RowBound && code < CodeCount);
            // The next row as a read fills a column, inline; the rest out of line.
            if (uniform() ? code == same && row == sameRows : row == codes.size()) {
                if (uniform())
                    ++sameRows;
                else
                    codes.push_back(code);
                return;
            }
            setCodeElsewhere(row, code);
        }
        void setCodeElsewhere(size_t row, Code code);
        int64_t integer(size_t row) const;
        void putInteger(size_t row, int64_t v) {
            // Rows past the stored integers read as 0, so a column keeps none until a value other
            // than 0 comes (most of a cadastral layer's fields stay 0). The next row of a width
            // the value fits, as a read fills a column, is appended here: byte by byte
            // (little-endian), where a resize would fill the new room first.
            const size_t at = row * width;
            if (v == 0 && ints.size() <= at)
                return;
            if (ints.size() == at && widthOf(v) <= width) {
                appendInteger(v);
                return;
            }
            putIntegerElsewhere(row, v);
        }
        void appendInteger(int64_t v) {
            for (uint8_t i = 0; i < width; ++i)
                ints.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        }
        void putIntegerElsewhere(size_t row, int64_t v);
        // Bytes a signed integer needs: 1, 2, 4 or 8.
        static uint8_t widthOf(int64_t v) {
            if (v >= INT8_MIN && v <= INT8_MAX)
                return 1;
            if (v >= INT16_MIN && v <= INT16_MAX)
                return 2;
            if (v >= INT32_MIN && v <= INT32_MAX)
                return 4;
            return 8;
        }
    };
    const Column* column(size_t field) const {
        assert(field < FieldBound);
        return field < columns_.size() ? &columns_[field] : nullptr;
    }
    // A row's code in a column with its integer (0 for the kinds without one).
    struct Cell {
        Code code;
        int64_t v;
        const Column* c;
    };
    Cell cell(size_t row, size_t field) const;
    static QString text(const Cell& x);
    // The text of a String cell into out (its room kept where it suffices).
    static void readText(const Cell& x, QString& out);
    // Stores the text v (not empty) in row.
    void storeText(size_t row, size_t field, const QString& v);
    // Writes the texts still read once more, in row order, without the dead ones.
    static void compactTexts(Column& c);
    Column& columnFor(size_t field) {
        assert(field < FieldBound);
        if (field >= columns_.size())
            columns_.resize(field + 1);
        return columns_[field];
    }
    // Stores code with its integer (ignored for the kinds without one).
    void store(size_t row, size_t field, Code code, int64_t v);
    // Stores v in the column's list of its kind and code with its index: over row's entry when the
    // row holds that kind already, else as a new entry at the end.
    template <class List, class T>
    void storeEntry(size_t row, size_t field, Code code, List Column::*list, const T& v);

    std::vector<Column> columns_;
};

// The read road, inline: a writer reads every value of every shape through it.
inline int64_t GisValueColumns::Column::integer(size_t row) const {
    assert(row < RowBound && (width == 0 || width == 1 || width == 2 || width == 4 || width == 8));
    assert(width == 0 ? ints.empty() : ints.size() % width == 0);
    const size_t at = row * width;
    if (at + width > ints.size())
        return 0;
    const uint8_t* p = ints.data() + at;
    switch (width) {
    case 1:
        return int8_t(p[0]);
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 8: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
    return 0;
}

inline GisValueColumns::Cell GisValueColumns::cell(size_t row, size_t field) const {
    const Column* c = column(field);
    const Code code = c ? c->code(row) : Null;
    assert(code < CodeCount);
    const Cell x{code, carries(code) ? c->integer(row) : 0, c};
    assert(x.v >= 0 || rowOf(code).payload == Payload::None || rowOf(code).payload == Payload::Number);
    assert(rowOf(code).payload != Payload::Real || size_t(x.v) < c->reals.size());
    assert(rowOf(code).payload != Payload::Date || size_t(x.v) < c->dates.size());
    assert(rowOf(code).payload != Payload::Text || size_t(x.v) < c->textBytes.size());
    return x;
}

inline bool GisValueColumns::readInt64(size_t row, size_t field, int64_t& out) const {
    const Cell x = cell(row, field);
    if (!whole(x.code))
        return false;
    out = x.code == True ? 1 : x.v;
    return true;
}

inline bool GisValueColumns::readInt32(size_t row, size_t field, int32_t& out) const {
    int64_t v = 0;
    if (!readInt64(row, field, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(v);
    return true;
}

// One row of a layer's values, read by field index: what a writer of many fields reads instead of
// going through the shape once per field.
class GisValueRow {
public:
    GisValueRow() = default;
    GisValueRow(const GisValueColumns* columns, size_t row) : columns_(columns), row_(row) {}
    explicit operator bool() const { return columns_ != nullptr; }
    // The reads of GisValueColumns for this row; the row must be set.
    TGIS_Variant::Kind kindAt(size_t field) const { return columns_->kindAt(row_, field); }
    TGIS_Variant get(size_t field) const { return columns_->get(row_, field); }
    bool readInt64(size_t field, int64_t& out) const { return columns_->readInt64(row_, field, out); }
    bool readInt32(size_t field, int32_t& out) const { return columns_->readInt32(row_, field, out); }
    bool readFloat(size_t field, double& out) const { return columns_->readFloat(row_, field, out); }
    bool readString(size_t field, QString& out) const { return columns_->readString(row_, field, out); }
    bool readStringEmpty(size_t field, bool& empty) const {
        return columns_->readStringEmpty(row_, field, empty);
    }

private:
    const GisValueColumns* columns_ = nullptr;
    size_t row_ = 0;
};
