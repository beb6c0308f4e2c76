#include "giskit/gis_shape_parts.h"

#include "giskit/gis_point_arena.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<TGIS_Point3D> && alignof(TGIS_Point3D) >= alignof(uint32_t));

std::vector<std::vector<TGIS_Point3D>> TGIS_ShapeParts::toVectors() const {
    std::vector<std::vector<TGIS_Point3D>> out;
    out.reserve(count_);
    for (const Part part : *this)
        out.emplace_back(part.begin(), part.end());
    return out;
}

void TGIS_ShapeParts::reserve(size_t parts, size_t points, GisPointArena* arena) {
    if (parts <= capParts_ && points <= capPoints_)
        return;
    constexpr size_t limit = std::numeric_limits<uint32_t>::max();
    if (parts > limit || points > limit)
        throw std::length_error("too many points in a shape");
    parts = std::max(parts, size_t(capParts_));
    points = std::max(points, size_t(capPoints_));
    const size_t oldBytes = blockBytes(capParts_, capPoints_);
    const size_t used = pointCount();

    // The arena's last block grows where it is, by what is needed; the ends move up behind the new
    // room for points.
    if (inArena_ && arena && arena->grow(points_, oldBytes, blockBytes(parts, points))) {
        std::memmove(reinterpret_cast<uint32_t*>(points_ + points), ends(), count_ * sizeof(uint32_t));
        capPoints_ = uint32_t(points);
        capParts_ = uint32_t(parts);
        return;
    }
    // A move at least doubles what ran short.
    const size_t newParts =
        parts == capParts_ ? capParts_ : std::min(limit, std::max(parts, size_t(capParts_) * 2));
    const size_t newPoints =
        points == capPoints_ ? capPoints_ : std::min(limit, std::max(points, size_t(capPoints_) * 2));
    const size_t bytes = blockBytes(newParts, newPoints);
    void* mem = points_ == nullptr && arena ? arena->allocate(bytes) : nullptr;
    const bool inArena = mem != nullptr;
    if (!mem)
        mem = ::operator new(bytes);
    auto* to = static_cast<TGIS_Point3D*>(mem);
    if (used)
        std::memcpy(to, points_, used * sizeof(TGIS_Point3D));
    if (count_)
        std::memcpy(reinterpret_cast<uint32_t*>(to + newPoints), ends(), count_ * sizeof(uint32_t));
    freeBlock();
    points_ = to;
    inArena_ = inArena;
    capPoints_ = uint32_t(newPoints);
    capParts_ = uint32_t(newParts);
}

void TGIS_ShapeParts::freeBlock() {
    if (!points_)
        return;
    if (inArena_)
        GisPointArena::abandon(points_, blockBytes(capParts_, capPoints_));
    else
        ::operator delete(points_);
    points_ = nullptr;
    capPoints_ = capParts_ = 0;
    inArena_ = false;
}

void TGIS_ShapeParts::addPart(const TGIS_Point3D* points, size_t count, size_t room, GisPointArena* arena) {
    const size_t used = pointCount();
    reserve(size_t(count_) + 1, std::max(used + count, capPoints_ ? 0 : room), arena);
    if (count)
        std::memcpy(points_ + used, points, count * sizeof(TGIS_Point3D));
    ends()[count_] = uint32_t(used + count);
    ++count_;
}

void TGIS_ShapeParts::append(const TGIS_Point3D* points, size_t count, size_t room, GisPointArena* arena) {
    if (count_ == 0) {
        addPart(points, count, room, arena);
        return;
    }
    const size_t used = pointCount();
    reserve(count_, std::max(used + count, capPoints_ ? 0 : room), arena);
    if (count)
        std::memcpy(points_ + used, points, count * sizeof(TGIS_Point3D));
    ends()[count_ - 1] = uint32_t(used + count);
}

void TGIS_ShapeParts::insert(size_t part, size_t pos, const TGIS_Point3D& p, GisPointArena* arena) {
    const size_t used = pointCount();
    reserve(count_, used + 1, arena);
    uint32_t* e = ends();
    const size_t at = (part ? e[part - 1] : 0) + pos;
    std::memmove(points_ + at + 1, points_ + at, (used - at) * sizeof(TGIS_Point3D));
    points_[at] = p;
    for (size_t k = part; k < count_; ++k)
        ++e[k];
}

void TGIS_ShapeParts::assign(const TGIS_ShapeParts& other, GisPointArena* arena) {
    if (&other == this)
        return;
    clear();
    const size_t used = other.pointCount();
    reserve(other.count_, used, arena);
    if (used)
        std::memcpy(points_, other.points_, used * sizeof(TGIS_Point3D));
    if (other.count_)
        std::memcpy(ends(), other.ends(), other.count_ * sizeof(uint32_t));
    count_ = other.count_;
}
