#pragma once
// The value of one attribute of a shape. Unassigned stands for "no such field" and tells a missing
// field from an empty (null) value. The conversions are the kit's one set of rules:
// null reads as 0, 0.0, "" or false; a real number becomes an integer rounded to the nearest with
// ties to even; a Boolean reads as the text "1" or "0"; text converts to a number only when it is
// one (blanks around it allowed, "." or "," as the decimal separator). Unassigned, an out-of-range
// number or a text that is not a number raises EGIS_Exception.
#include "giskit/gis_types.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <variant>

class TGIS_Variant {
public:
    enum class Kind : uint8_t { Unassigned, Null, Boolean, Integer, Float, String, Date };

    TGIS_Variant() = default; // unassigned
    TGIS_Variant(bool v) : v_(v) {}
    TGIS_Variant(int32_t v) : v_(int64_t(v)) {}
    TGIS_Variant(int64_t v) : v_(v) {}
    TGIS_Variant(double v) : v_(v) {}
    TGIS_Variant(const QString& v) : v_(v) {}
    TGIS_Variant(const char* v) : v_(QString::fromUtf8(v)) {}
    TGIS_Variant(const QDateTime& v) : v_(v) {}

    static TGIS_Variant Null() {
        TGIS_Variant r;
        r.v_ = NullTag{};
        return r;
    }

    Kind kind() const { return Kind(v_.index()); }
    bool isUnassigned() const { return kind() == Kind::Unassigned; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumeric() const { return kind() == Kind::Integer || kind() == Kind::Float; }

    int32_t toInt32() const;
    int64_t toInt64() const;
    double toFloat() const;
    bool toBool() const;
    QString toString() const;
    QDateTime toDateTime() const;

    friend bool operator==(const TGIS_Variant& a, const TGIS_Variant& b) { return a.v_ == b.v_; }

private:
    friend class GisValueStore;
    struct UnassignedTag {
        bool operator==(const UnassignedTag&) const = default;
    };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<UnassignedTag, NullTag, bool, int64_t, double, QString, QDateTime> v_;
};

// The attribute values of one shape, compact: one block holds an 8-byte payload per value and,
// after them, one kind byte per value. Numbers and Booleans live in the payload; a date lives in
// an object of its own that the payload points to, and so does a text unless the block keeps room
// for it (a few text objects after the kind bytes). A value reads back exactly as it was stored.
// An empty store owns no memory.
class GisValueStore {
public:
    GisValueStore() = default;
    GisValueStore(const GisValueStore& other);
    GisValueStore(GisValueStore&& other) noexcept;
    GisValueStore& operator=(const GisValueStore& other);
    GisValueStore& operator=(GisValueStore&& other) noexcept;
    ~GisValueStore() { release(); }

    // The most text objects a block keeps room for.
    static constexpr size_t MaxTextRoom = 32;
    // Bytes of a block for n values with room for texts text objects (8-byte aligned memory).
    static size_t blockBytes(size_t n, size_t texts) {
        return textOffset(n) + std::min(texts, MaxTextRoom) * sizeof(QString);
    }
    // Makes the store n null values in mem, blockBytes(n, texts) bytes that the caller owns and keeps
    // for the store's life (the memory of the object that holds the store). A later resize moves the
    // values to a block of the store's own. The store must be empty.
    void useBlock(void* mem, size_t n, size_t texts);

    size_t size() const { return size_; }
    // The kind of value i.
    TGIS_Variant::Kind kindAt(size_t i) const { return kinds()[i]; }
    // n values: the first ones kept, new ones null.
    void resize(size_t n);
    TGIS_Variant get(size_t i) const;
    void set(size_t i, const TGIS_Variant& v);
    // Typed stores, without a variant in between.
    void setNull(size_t i) { setPlain(i, Kind::Null, Payload{}); }
    void setBool(size_t i, bool v) {
        Payload p{};
        p.b = v;
        setPlain(i, Kind::Boolean, p);
    }
    void setInt64(size_t i, int64_t v) {
        Payload p{};
        p.i = v;
        setPlain(i, Kind::Integer, p);
    }
    void setFloat(size_t i, double v) {
        Payload p{};
        p.d = v;
        setPlain(i, Kind::Float, p);
    }
    void setString(size_t i, const QString& v);
    // Typed reads with the variant's conversions (toInt64, toFloat, toString) for the values they
    // take without a rule that may fail: null, Boolean, integer and, for the text read, text.
    // False for the others; the caller then reads the variant.
    bool readInt64(size_t i, int64_t& out) const {
        switch (kinds()[i]) {
        case Kind::Null:
            out = 0;
            return true;
        case Kind::Boolean:
            out = payloads()[i].b ? 1 : 0;
            return true;
        case Kind::Integer:
            out = payloads()[i].i;
            return true;
        default:
            return false;
        }
    }
    // readInt64 for a value that fits 32 bits; false for a larger one too.
    bool readInt32(size_t i, int32_t& out) const {
        int64_t v = 0;
        if (!readInt64(i, v) || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max())
            return false;
        out = int32_t(v);
        return true;
    }
    bool readFloat(size_t i, double& out) const {
        switch (kinds()[i]) {
        case Kind::Float:
            out = payloads()[i].d;
            return true;
        case Kind::Integer:
            out = double(payloads()[i].i);
            return true;
        case Kind::Null:
            out = 0.0;
            return true;
        case Kind::Boolean:
            out = payloads()[i].b ? 1.0 : 0.0;
            return true;
        default:
            return false;
        }
    }
    bool readString(size_t i, QString& out) const {
        switch (kinds()[i]) {
        case Kind::String:
            out = *payloads()[i].s;
            return true;
        case Kind::Null:
            out.clear();
            return true;
        default:
            return false;
        }
    }
    // Whether readString would give an empty text, without touching the text's characters; false
    // for the kinds readString leaves.
    bool readStringEmpty(size_t i, bool& empty) const {
        switch (kinds()[i]) {
        case Kind::String:
            empty = payloads()[i].s->isEmpty();
            return true;
        case Kind::Null:
            empty = true;
            return true;
        default:
            return false;
        }
    }

private:
    using Kind = TGIS_Variant::Kind;
    union Payload {
        bool b;
        int64_t i;
        double d;
        QString* s;
        QDateTime* t;
    };
    Payload* payloads() const { return static_cast<Payload*>(block_); }
    Kind* kinds() const { return reinterpret_cast<Kind*>(payloads() + size_); }
    static bool ownsObject(Kind k) { return k == Kind::String || k == Kind::Date; }
    // Stores a value that needs no object of its own.
    void setPlain(size_t i, Kind k, Payload p) {
        if (ownsObject(kinds()[i]))
            clearAt(i);
        payloads()[i] = p;
        kinds()[i] = k;
    }
    void setDate(size_t i, const QDateTime& v);
    // Stores a text or date in its object: in place over one of the same kind, else in a new one.
    template <class T> void setObject(size_t i, Kind k, T* Payload::*member, const T& v);
    void clearAt(size_t i);
    void release();

    static size_t textOffset(size_t n) { return (n * sizeof(Payload) + n + 7) & ~size_t(7); }
    QString* texts() const {
        return reinterpret_cast<QString*>(static_cast<char*>(block_) + textOffset(size_));
    }
    bool isRoomText(const QString* s) const {
        return textRoom_ > 0 && s >= texts() && s < texts() + textRoom_;
    }
    uint32_t roomMask() const { return textRoom_ >= 32 ? ~0u : (1u << textRoom_) - 1; }
    void takeOver(GisValueStore& other) noexcept;

    void* block_ = nullptr;
    size_t size_ = 0;
    // Text objects the block keeps room for, and which of them hold a value (one bit each).
    uint32_t textRoom_ = 0;
    uint32_t textUsed_ = 0;
    // The block is memory of the store's owner (see useBlock), not the store's to free.
    bool external_ = false;
};

// Parses a number as the variant conversion does; false when the text is not a number.
bool gisParseNumber(const QString& text, double& value);
// Rounds to the nearest integer with ties to even; false when the result leaves int64.
bool gisRoundToInt64(double value, int64_t& result);
