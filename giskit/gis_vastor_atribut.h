#pragma once
// One free attribute of a shape: a value of a VGI object that has no field of its own in the layer,
// and the list of them a shape carries.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

struct TVastorAtribut {
    QString NazovVGI; // name in a VGI file; the key of every look-up by name
    QString NazovGIS; // name of the corresponding field of the GIS layer
    QString Obsah;    // value as text
    int32_t ObsahI = 0;
    double ObsahF = 0; // summed by the accumulating AddAtribut
    int32_t Hladina = 0;
    bool Vyber = false;

    bool operator==(const TVastorAtribut&) const = default;
};

// A shape's free attributes. The shapes of one object carry the same list, so a copy of a list
// shares it, and a change gives the changed list a copy of its own. A list is one block: its count
// of holders, its size and room, then the attributes (a read keeps one list per object).
class TGIS_AtributList {
public:
    using value_type = TVastorAtribut;
    using const_iterator = const TVastorAtribut*;

    TGIS_AtributList() = default;
    TGIS_AtributList(const TGIS_AtributList& other) : box_(other.box_) {
        if (box_)
            ++box_->refs;
    }
    TGIS_AtributList(TGIS_AtributList&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    TGIS_AtributList& operator=(TGIS_AtributList other) noexcept {
        std::swap(box_, other.box_);
        return *this;
    }
    ~TGIS_AtributList() { release(box_); }

    size_t size() const { return box_ ? box_->size : 0; }
    bool empty() const { return size() == 0; }
    const TVastorAtribut& operator[](size_t i) const { return box_->items()[i]; }
    const_iterator begin() const { return box_ ? box_->items() : nullptr; }
    const_iterator end() const { return begin() + size(); }
    // Attribute i to change (this list's own from now on).
    TVastorAtribut& edit(size_t i) { return own(size())->items()[i]; }
    void swap(size_t i, size_t j) {
        TVastorAtribut* items = own(size())->items();
        std::swap(items[i], items[j]);
    }
    void push_back(const TVastorAtribut& a) {
        TVastorAtribut copy = a; // a may be one of this list's own
        Box* box = own(size() + 1);
        new (box->items() + box->size) TVastorAtribut(std::move(copy));
        ++box->size;
    }
    void clear() { release(std::exchange(box_, nullptr)); }
    template <class It> void assign(It first, It last) {
        Box* box = nullptr;
        if (first != last) {
            box = make(size_t(std::distance(first, last)));
            for (; first != last; ++first) {
                new (box->items() + box->size) TVastorAtribut(*first);
                ++box->size;
            }
        }
        release(std::exchange(box_, box));
    }
    // assign(first, last) sharing recent's list when it holds the same attributes, and recent made
    // this list: for a reader whose shapes of one object carry one list.
    template <class It> void assignShared(It first, It last, TGIS_AtributList& recent) {
        if (!std::equal(first, last, recent.begin(), recent.end()))
            recent.assign(first, last);
        *this = recent;
    }
    // Both carry the same list object (not merely equal lists).
    bool sharesWith(const TGIS_AtributList& other) const { return box_ && box_ == other.box_; }

private:
    struct alignas(TVastorAtribut) Box {
        uint32_t refs;
        uint32_t size;
        uint32_t room;
        TVastorAtribut* items() { return reinterpret_cast<TVastorAtribut*>(this + 1); }
    };
    // A box of one holder, no attributes and room for room; raises std::bad_alloc.
    static Box* make(size_t room) {
        void* mem = ::operator new(sizeof(Box) + room * sizeof(TVastorAtribut));
        return new (mem) Box{1, 0, uint32_t(room)};
    }
    static void release(Box* box) noexcept {
        if (!box || --box->refs > 0)
            return;
        std::destroy_n(box->items(), box->size);
        ::operator delete(box);
    }
    // This list's own box with room for room attributes: the same one when no other list holds it
    // and it has the room, else a copy (room at least doubled when it grows).
    Box* own(size_t room) {
        if (box_ && box_->refs == 1 && room <= box_->room)
            return box_;
        const size_t n = size();
        Box* box = make(room > n ? std::max(room, n * 2) : n);
        for (size_t i = 0; i < n; ++i) {
            new (box->items() + i) TVastorAtribut(box_->items()[i]);
            box->size = uint32_t(i + 1);
        }
        release(std::exchange(box_, box));
        return box_;
    }

    Box* box_ = nullptr;
};
