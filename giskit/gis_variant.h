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
    struct UnassignedTag {
        bool operator==(const UnassignedTag&) const = default;
    };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<UnassignedTag, NullTag, bool, int64_t, double, QString, QDateTime> v_;
};

// Parses a number as the variant conversion does; false when the text is not a number.
bool gisParseNumber(const QString& text, double& value);
// Rounds to the nearest integer with ties to even; false when the result leaves int64.
bool gisRoundToInt64(double value, int64_t& result);
