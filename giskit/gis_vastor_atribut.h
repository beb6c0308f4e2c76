#pragma once
// One free attribute of a shape: a value of a VGI object that has no field of its own in the layer,
// and the list of them a shape carries.
#include "giskit/gis_shared.h"

#include <QString>
#include <algorithm>
#include <cstdint>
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
// shares it, and a change gives the changed list a copy of its own.
class TGIS_AtributList {
public:
    using value_type = TVastorAtribut;
    using const_iterator = const TVastorAtribut*;

    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const TVastorAtribut& operator[](size_t i) const { return (*list_)[i]; }
    const_iterator begin() const { return list_ ? list_->data() : nullptr; }
    const_iterator end() const { return begin() + size(); }
    // Attribute i to change (this list's own from now on).
    TVastorAtribut& edit(size_t i) { return list_.write()[i]; }
    void swap(size_t i, size_t j) { std::swap(list_.write()[i], list_.write()[j]); }
    void push_back(const TVastorAtribut& a) { list_.write().push_back(a); }
    void clear() { list_.reset(); }
    template <class It> void assign(It first, It last) {
        list_ = first == last
                    ? GisShared<std::vector<TVastorAtribut>>()
                    : GisShared<std::vector<TVastorAtribut>>(std::vector<TVastorAtribut>(first, last));
    }
    // assign(first, last) sharing recent's list when it holds the same attributes, and recent made
    // this list: for a reader whose shapes of one object carry one list.
    template <class It> void assignShared(It first, It last, TGIS_AtributList& recent) {
        if (!std::equal(first, last, recent.begin(), recent.end()))
            recent.assign(first, last);
        *this = recent;
    }
    // Both carry the same list object (not merely equal lists).
    bool sharesWith(const TGIS_AtributList& other) const { return list_.sharesWith(other.list_); }

private:
    GisShared<std::vector<TVastorAtribut>> list_;
};
