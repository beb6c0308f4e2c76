#include "giskit/gis_shape_parts.h"

#include "giskit/gis_point_arena.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

// Blocks come 8-byte aligned from the arena; the part ends after the points stay aligned.
static_assert(std::is_trivially_copyable_v<TGIS_Point3D> && alignof(TGIS_Point3D) >= alignof(uint32_t) &&
              alignof(TGIS_Point3D) <= 8 && alignof(GisPointXY) <= 8);

std::vector<std::vector<TGIS_Point3D>> TGIS_ShapeParts::toVectors() const {
    std::vector<std::vector<TGIS_Point3D>> out;
    out.reserve(count_);
    for (const Part part : *this)
        out.emplace_back(part.begin(), part.end());
    return out;
}

namespace {

// Z and M both exactly +0 (a -0 or a NaN keeps its bits, so it needs a whole point).
bool planar(const TGIS_Point3D* points, size_t count) {
    uint64_t bits = 0;
    for (size_t i = 0; i < count; ++i)
        bits |= std::bit_cast<uint64_t>(points[i].Z) | std::bit_cast<uint64_t>(points[i].M);
    return bits == 0;
}

// Whole points with Z and M 0 from count X, Y points. From the last point back, so that to may be
// the same memory as from (a block widened where it is).
void widenPoints(const GisPointXY* from, TGIS_Point3D* to, size_t count) {
    for (size_t i = count; i-- > 0;) {
        const GisPointXY q = from[i];
        to[i] = {q.X, q.Y, 0, 0};
    }
}

} // namespace

void TGIS_ShapeParts::reserve(size_t parts, size_t points, GisPointArena* arena) {
    if (parts <= capParts_ && points <= capPoints_)
        return;
    relayout(parts, points, wide_, arena);
}

void TGIS_ShapeParts::widenFor(const TGIS_Point3D* points, size_t count, GisPointArena* arena) {
    if (!wide_ && !planar(points, count))
        relayout(capParts_, capPoints_, true, arena);
}

void TGIS_ShapeParts::put(size_t at, const TGIS_Point3D* points, size_t count) {
    if (count == 0)
        return; // an empty part may come with no points at all
    if (wide_) {
        std::memcpy(static_cast<TGIS_Point3D*>(block_) + at, points, count * sizeof(TGIS_Point3D));
        return;
    }
    GisPointXY* to = static_cast<GisPointXY*>(block_) + at;
    for (size_t i = 0; i < count; ++i)
        to[i] = {points[i].X, points[i].Y};
}

void TGIS_ShapeParts::relayout(size_t parts, size_t points, bool wide, GisPointArena* arena) {
    constexpr size_t limit = std::numeric_limits<uint32_t>::max();
    if (parts > limit || points > limit)
        throw std::length_error("too many points in a shape");
    parts = std::max(parts, size_t(capParts_));
    points = std::max(points, size_t(capPoints_));
    if (!block_ && parts == 0 && points == 0) {
        wide_ = wide;
        return;
    }
    const size_t oldBytes = blockBytes(capParts_, capPoints_, wide_);
    const size_t used = pointCount();

    // The arena's last block grows where it is, by what is needed: the ends move up behind the new
    // room for points first, then the points spread out from the last when they widen.
    if (inArena_ && arena && arena->grow(block_, oldBytes, blockBytes(parts, points, wide))) {
        std::memmove(endsIn(block_, points, wide), ends(), count_ * sizeof(uint32_t));
        if (wide != wide_)
            widenPoints(static_cast<GisPointXY*>(block_), static_cast<TGIS_Point3D*>(block_), used);
        capPoints_ = uint32_t(points);
        capParts_ = uint32_t(parts);
        wide_ = wide;
        return;
    }
    // A move at least doubles what ran short.
    const size_t newParts =
        parts == capParts_ ? capParts_ : std::min(limit, std::max(parts, size_t(capParts_) * 2));
    const size_t newPoints =
        points == capPoints_ ? capPoints_ : std::min(limit, std::max(points, size_t(capPoints_) * 2));
    const size_t bytes = blockBytes(newParts, newPoints, wide);
    void* mem = block_ == nullptr && arena ? arena->allocate(bytes) : nullptr;
    const bool inArena = mem != nullptr;
    if (!mem)
        mem = ::operator new(bytes);
    if (used && wide == wide_)
        std::memcpy(mem, block_, used * pointBytes(wide));
    else if (used)
        widenPoints(static_cast<const GisPointXY*>(block_), static_cast<TGIS_Point3D*>(mem), used);
    if (count_)
        std::memcpy(endsIn(mem, newPoints, wide), ends(), count_ * sizeof(uint32_t));
    freeBlock();
    block_ = mem;
    inArena_ = inArena;
    wide_ = wide;
    capPoints_ = uint32_t(newPoints);
    capParts_ = uint32_t(newParts);
}

void TGIS_ShapeParts::freeBlock() {
    if (!block_)
        return;
    if (inArena_)
        GisPointArena::abandon(block_, blockBytes(capParts_, capPoints_, wide_));
    else
        ::operator delete(block_);
    block_ = nullptr;
    capPoints_ = capParts_ = 0;
    inArena_ = false;
}

void TGIS_ShapeParts::addPart(const TGIS_Point3D* points, size_t count, size_t room, GisPointArena* arena) {
    const size_t used = pointCount();
    widenFor(points, count, arena); // without a block yet: the form its first block takes
    reserve(size_t(count_) + 1, std::max(used + count, capPoints_ ? 0 : room), arena);
    put(used, points, count);
    ends()[count_] = uint32_t(used + count);
    ++count_;
}

void TGIS_ShapeParts::append(const TGIS_Point3D* points, size_t count, size_t room, GisPointArena* arena) {
    if (count_ == 0) {
        addPart(points, count, room, arena);
        return;
    }
    const size_t used = pointCount();
    widenFor(points, count, arena);
    reserve(count_, std::max(used + count, capPoints_ ? 0 : room), arena);
    put(used, points, count);
    ends()[count_ - 1] = uint32_t(used + count);
}

void TGIS_ShapeParts::insert(size_t part, size_t pos, const TGIS_Point3D& p, GisPointArena* arena) {
    const size_t used = pointCount();
    widenFor(&p, 1, arena);
    reserve(count_, used + 1, arena);
    uint32_t* e = ends();
    const size_t at = (part ? e[part - 1] : 0) + pos;
    const size_t size = pointBytes(wide_);
    std::byte* b = static_cast<std::byte*>(block_);
    std::memmove(b + (at + 1) * size, b + at * size, (used - at) * size);
    put(at, &p, 1);
    for (size_t k = part; k < count_; ++k)
        ++e[k];
}

void TGIS_ShapeParts::assign(const TGIS_ShapeParts& other, GisPointArena* arena) {
    if (&other == this)
        return;
    clear();
    if (other.wide_ && !wide_)
        relayout(capParts_, capPoints_, true, arena);
    const size_t used = other.pointCount();
    reserve(other.count_, used, arena);
    // Whole points stay whole; X, Y points into a block of whole points are widened.
    if (used && wide_ == other.wide_)
        std::memcpy(block_, other.block_, used * pointBytes(wide_));
    else if (used)
        widenPoints(static_cast<const GisPointXY*>(other.block_), static_cast<TGIS_Point3D*>(block_), used);
    if (other.count_)
        std::memcpy(ends(), other.ends(), other.count_ * sizeof(uint32_t));
    count_ = other.count_;
}
