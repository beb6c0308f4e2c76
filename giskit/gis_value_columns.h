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
#include <cstdint>
#include <cstring>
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
    // What a row holds; Null is 0, so rows a column has not reached read as null. A null and an
    // empty text are kept as their code alone.
    enum Code : uint8_t {
        Null,
        Unassigned,
        False,
        True,
        Integer,
        WholeFloat,
        Float,
        String,
        NullText,
        EmptyText,
        Date
    };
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
            if (uniform())
                return row < sameRows ? same : Null;
            return row < codes.size() ? Code(codes[row]) : Null;
        }
        size_t rows() const { return uniform() ? sameRows : codes.size(); }
        void setCode(size_t row, Code code) {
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
    const Column* column(size_t field) const { return field < columns_.size() ? &columns_[field] : nullptr; }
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
    return {code, code >= Integer && code != NullText && code != EmptyText ? c->integer(row) : 0, c};
}

inline bool GisValueColumns::readInt64(size_t row, size_t field, int64_t& out) const {
    const Cell x = cell(row, field);
    if (x.code != Null && x.code != False && x.code != True && x.code != Integer && x.code != WholeFloat)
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
