#pragma once
// The parts of a shape in one block of memory: every point, part after part, then where each part
// ends. A read makes many shapes of a part or two each; one block per shape instead of a vector per
// part saves the allocations, and the block may come from the layer's point arena. A block whose
// points all have Z and M 0 keeps X and Y alone, half the room; the first point with a height or
// a measure widens it to whole points. Either way the points read back exactly as they were given.
#include "giskit/gis_types.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

class GisPointArena;

// A point of a block without heights and measures.
struct GisPointXY {
    double X;
    double Y;
};

// A random-access iterator over items read by index and by value: items[i] of a copy of Items
// (a small view, or a reference to a larger one).
template <class Items, class Value> class GisIndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    GisIndexIterator() = default;
    GisIndexIterator(const Items& items, size_t i) : items_(items), i_(i) {}
    Value operator*() const { return items_[i_]; }
    Value operator[](difference_type n) const { return items_[size_t(difference_type(i_) + n)]; }
    GisIndexIterator& operator++() {
        ++i_;
        return *this;
    }
    GisIndexIterator operator++(int) {
        GisIndexIterator was = *this;
        ++i_;
        return was;
    }
    GisIndexIterator& operator--() {
        --i_;
        return *this;
    }
    GisIndexIterator operator--(int) {
        GisIndexIterator was = *this;
        --i_;
        return was;
    }
    GisIndexIterator& operator+=(difference_type n) {
        i_ = size_t(difference_type(i_) + n);
        return *this;
    }
    GisIndexIterator& operator-=(difference_type n) { return *this += -n; }
    friend GisIndexIterator operator+(GisIndexIterator it, difference_type n) { return it += n; }
    friend GisIndexIterator operator+(difference_type n, GisIndexIterator it) { return it += n; }
    friend GisIndexIterator operator-(GisIndexIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const GisIndexIterator& a, const GisIndexIterator& b) {
        return difference_type(a.i_) - difference_type(b.i_);
    }
    friend bool operator==(const GisIndexIterator& a, const GisIndexIterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const GisIndexIterator& a, const GisIndexIterator& b) { return a.i_ <=> b.i_; }

private:
    Items items_{};
    size_t i_ = 0;
};

// The points of one part, read by value; valid until the parts change.
class GisPartView {
public:
    using Iterator = GisIndexIterator<GisPartView, TGIS_Point3D>;

    GisPartView() = default;
    GisPartView(const TGIS_Point3D* points, size_t count) : p_(points), size_(count), wide_(true) {}
    GisPartView(const GisPointXY* points, size_t count) : p_(points), size_(count), wide_(false) {}
    GisPartView(std::span<const TGIS_Point3D> points) : GisPartView(points.data(), points.size()) {}
    GisPartView(const std::vector<TGIS_Point3D>& points) : GisPartView(points.data(), points.size()) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TGIS_Point3D operator[](size_t i) const {
        if (wide_)
            return static_cast<const TGIS_Point3D*>(p_)[i];
        const GisPointXY& q = static_cast<const GisPointXY*>(p_)[i];
        return {q.X, q.Y, 0, 0};
    }
    TGIS_Point3D front() const { return (*this)[0]; }
    TGIS_Point3D back() const { return (*this)[size_ - 1]; }
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size_); }
    // Where the points are in memory (to prefetch, or to see that two views share a block).
    const void* address() const { return p_; }

private:
    const void* p_ = nullptr;
    size_t size_ = 0;
    bool wide_ = true;
};

class TGIS_ShapeParts {
public:
    using Part = GisPartView;

    // What the iterators read the parts through.
    struct Ref {
        const TGIS_ShapeParts* parts = nullptr;
        Part operator[](size_t i) const { return (*parts)[i]; }
    };
    using Iterator = GisIndexIterator<Ref, Part>;

    TGIS_ShapeParts() = default;
    TGIS_ShapeParts(const TGIS_ShapeParts&) = delete;
    TGIS_ShapeParts& operator=(const TGIS_ShapeParts&) = delete;
    ~TGIS_ShapeParts() { freeBlock(); }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    size_t pointCount() const { return count_ ? ends()[count_ - 1] : 0; }
    Part operator[](size_t i) const {
        const uint32_t* e = ends();
        const uint32_t from = i ? e[i - 1] : 0;
        return wide_ ? Part(static_cast<const TGIS_Point3D*>(block_) + from, e[i] - from)
                     : Part(static_cast<const GisPointXY*>(block_) + from, e[i] - from);
    }
    Part front() const { return (*this)[0]; }
    Part back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return Iterator(Ref{this}, 0); }
    Iterator end() const { return Iterator(Ref{this}, count_); }
    // A copy as one vector per part, for code that changes the points.
    std::vector<std::vector<TGIS_Point3D>> toVectors() const;

    // The changes. arena is where a new block may come from (nullptr: the heap): the first block of
    // the parts, or a larger one when the block is the arena's last and can grow where it is. Any
    // other growth takes the heap, so that editing a shape of a layer over and over leaves no
    // holes in the layer's arena.
    // Adds a part with count points (none: an empty part). A first block holds at least room
    // points.
    void addPart(const TGIS_Point3D* points, size_t count, size_t room, GisPointArena* arena);
    // Adds count points to the last part (made when there is none).
    void append(const TGIS_Point3D* points, size_t count, size_t room, GisPointArena* arena);
    // Inserts p before point pos of part part (both in range, pos at most the part's size).
    void insert(size_t part, size_t pos, const TGIS_Point3D& p, GisPointArena* arena);
    // Room for at least parts parts and points points in all; growth at least doubles what ran
    // short.
    void reserve(size_t parts, size_t points, GisPointArena* arena);
    // No parts; the block is kept for new ones.
    void clear() { count_ = 0; }
    void assign(const TGIS_ShapeParts& other, GisPointArena* arena);

private:
    static size_t pointBytes(bool wide) { return wide ? sizeof(TGIS_Point3D) : sizeof(GisPointXY); }
    static uint32_t* endsIn(void* block, size_t capPoints, bool wide) {
        return reinterpret_cast<uint32_t*>(static_cast<std::byte*>(block) + capPoints * pointBytes(wide));
    }
    const uint32_t* ends() const { return endsIn(block_, capPoints_, wide_); }
    uint32_t* ends() { return endsIn(block_, capPoints_, wide_); }
    static size_t blockBytes(size_t parts, size_t points, bool wide) {
        return points * pointBytes(wide) + parts * sizeof(uint32_t);
    }
    // The block with room for parts parts and points points, wide or not, its content kept.
    void relayout(size_t parts, size_t points, bool wide, GisPointArena* arena);
    // Whole points from now on when some of the count points has a height or a measure.
    void widenFor(const TGIS_Point3D* points, size_t count, GisPointArena* arena);
    // Writes count points from point at on, in the block's form.
    void put(size_t at, const TGIS_Point3D* points, size_t count);
    void freeBlock();

    void* block_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capPoints_ = 0;
    uint32_t capParts_ = 0;
    bool inArena_ = false;
    bool wide_ = false;
};
