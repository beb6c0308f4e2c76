#pragma once
// The parts of a shape in one block of memory: every point, part after part, then where each part
// ends. A read makes many shapes of a part or two each; one block per shape instead of a vector per
// part saves the allocations, and the block may come from the layer's point arena.
#include "giskit/gis_types.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

class GisPointArena;

class TGIS_ShapeParts {
public:
    // A part's points, valid until the parts change.
    using Part = std::span<const TGIS_Point3D>;

    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Part;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Part;

        Iterator() = default;
        Part operator*() const { return (*parts_)[i_]; }
        Part operator[](difference_type n) const { return (*parts_)[size_t(difference_type(i_) + n)]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++i_;
            return was;
        }
        Iterator& operator--() {
            --i_;
            return *this;
        }
        Iterator operator--(int) {
            Iterator was = *this;
            --i_;
            return was;
        }
        Iterator& operator+=(difference_type n) {
            i_ = size_t(difference_type(i_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return difference_type(a.i_) - difference_type(b.i_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

    private:
        friend class TGIS_ShapeParts;
        Iterator(const TGIS_ShapeParts* parts, size_t i) : parts_(parts), i_(i) {}
        const TGIS_ShapeParts* parts_ = nullptr;
        size_t i_ = 0;
    };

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
        return Part(points_ + from, e[i] - from);
    }
    Part front() const { return (*this)[0]; }
    Part back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }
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
    const uint32_t* ends() const { return reinterpret_cast<const uint32_t*>(points_ + capPoints_); }
    uint32_t* ends() { return reinterpret_cast<uint32_t*>(points_ + capPoints_); }
    static size_t blockBytes(size_t parts, size_t points) {
        return points * sizeof(TGIS_Point3D) + parts * sizeof(uint32_t);
    }
    void freeBlock();

    TGIS_Point3D* points_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capPoints_ = 0;
    uint32_t capParts_ = 0;
    bool inArena_ = false;
};
