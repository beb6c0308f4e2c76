#pragma once
// Enumerations and small helpers of the GIS kit that go with the plain value types: shape types,
// dimensions, lock levels, label-position sets and the extent arithmetic the layers use.
#include "giskit/gis_types.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

enum class TGIS_ShapeType : uint8_t { Unknown = 0, Point, MultiPoint, Arc, Polygon };

enum class TGIS_DimensionType : uint8_t { Unknown = 0, XY, XYZ, XYM, XYZM };

// Level at which a shape is opened for editing; every level behaves alike in this kit (all shapes
// are in memory), the level is kept for the callers that pass it.
enum class TGIS_Lock : uint8_t { None = 0, Extent, Projection, Internal };

enum class TGIS_LabelAlignment : uint8_t { Single, LeftJustify, Center, RightJustify, Follow };

// A set of label positions.
class TGIS_LabelPositions {
public:
    constexpr TGIS_LabelPositions() = default;
    constexpr TGIS_LabelPositions(std::initializer_list<TGIS_LabelPosition> items) {
        for (auto p : items)
            bits_ |= bit(p);
    }
    constexpr bool contains(TGIS_LabelPosition p) const { return (bits_ & bit(p)) != 0; }
    constexpr void insert(TGIS_LabelPosition p) { bits_ |= bit(p); }
    constexpr void remove(TGIS_LabelPosition p) { bits_ &= uint16_t(~bit(p)); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr uint16_t bits() const { return bits_; }
    friend constexpr bool operator==(TGIS_LabelPositions a, TGIS_LabelPositions b) {
        return a.bits_ == b.bits_;
    }

private:
    static constexpr uint16_t bit(TGIS_LabelPosition p) { return uint16_t(1u << unsigned(p)); }
    uint16_t bits_ = 0;
};

// An extent whose minimum lies above its maximum: the extent of nothing.
constexpr TGIS_Extent GisNoWorld() {
    return TGIS_Extent{1e308, 1e308, -1e308, -1e308};
}
// The whole plane as the layers' exports pass it.
constexpr TGIS_Extent GisWholeWorld() {
    return TGIS_Extent{-8.5e307, -8.5e307, 8.5e307, 8.5e307};
}

constexpr bool GisIsValidExtent(const TGIS_Extent& e) {
    return e.XMin <= e.XMax && e.YMin <= e.YMax;
}

// True when both extents are valid and have at least one point in common.
constexpr bool GisIsCommonExtent(const TGIS_Extent& a, const TGIS_Extent& b) {
    return GisIsValidExtent(a) && GisIsValidExtent(b) && a.XMin <= b.XMax && b.XMin <= a.XMax &&
           a.YMin <= b.YMax && b.YMin <= a.YMax;
}

// The common part of two extents; all four values 0 when they do not meet.
constexpr TGIS_Extent GisCommonExtent(const TGIS_Extent& a, const TGIS_Extent& b) {
    if (!GisIsCommonExtent(a, b))
        return TGIS_Extent{0, 0, 0, 0};
    return TGIS_Extent{std::max(a.XMin, b.XMin), std::max(a.YMin, b.YMin), std::min(a.XMax, b.XMax),
                       std::min(a.YMax, b.YMax)};
}

// The smallest extent holding both; an invalid extent adds nothing.
constexpr TGIS_Extent GisMaxExtent(const TGIS_Extent& a, const TGIS_Extent& b) {
    if (!GisIsValidExtent(a))
        return b;
    if (!GisIsValidExtent(b))
        return a;
    return TGIS_Extent{std::min(a.XMin, b.XMin), std::min(a.YMin, b.YMin), std::max(a.XMax, b.XMax),
                       std::max(a.YMax, b.YMax)};
}

// True when b lies wholly inside a.
constexpr bool GisContainExtent(const TGIS_Extent& a, const TGIS_Extent& b) {
    return GisIsValidExtent(a) && GisIsValidExtent(b) && b.XMin >= a.XMin && b.XMax <= a.XMax &&
           b.YMin >= a.YMin && b.YMax <= a.YMax;
}
