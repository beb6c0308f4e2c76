#pragma once
// One free attribute of a shape: a value of a VGI object that has no field of its own in the layer,
// and the list of them a shape carries.

#include "giskit/gis_shared.h"

#include <QString>
#include <QVarLengthArray>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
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
// of holders, its names (shared with the lists of the same names), then each attribute's value in
// a few bytes: which numbers it has, those, and its text (a read keeps one list per object).
// Reads give values: an attribute is changed by set().
class TGIS_AtributList {
    struct Box;
    struct NamePair {
        QString vgi, gis;
    };
    using Names = std::vector<NamePair>;

public:
    using value_type = TVastorAtribut;
    // The names lists of the lists a reader makes, each kept once by its content, so that lists of
    // the same names share one names object whatever lists came between them (the optional
    // attributes of a layer's objects make a few lists of names, met in any order).
    class NameTable {
    public:
        NameTable() = default;
        NameTable(const NameTable&) = delete;
        NameTable& operator=(const NameTable&) = delete;
        // Names objects held (the different lists of names met).
        size_t size() const { return byHash_.size(); }

    private:
        friend class TGIS_AtributList;
        // The names object of the count items' names, made and kept when none holds them yet.
        GisShared<Names> namesOf(const TVastorAtribut* items, size_t count);
        std::unordered_multimap<size_t, GisShared<Names>> byHash_;
    };
    // Goes through the attributes in order; the one it stands on is decoded into a value it holds
    // until it moves.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TVastorAtribut;
        using difference_type = std::ptrdiff_t;
        using pointer = const TVastorAtribut*;
        using reference = const TVastorAtribut&;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        friend class TGIS_AtributList;
        const_iterator(const Box* box, size_t i, const uint8_t* p) : box_(box), i_(i), p_(p) {}
        const Box* box_ = nullptr;
        size_t i_ = 0;
        const uint8_t* p_ = nullptr;
        mutable TVastorAtribut value_;
        mutable bool decoded_ = false;
    };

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

    size_t size() const { return box_ ? box_->names->size() : 0; }
    bool empty() const { return size() == 0; }
    // Attribute i (i below size()).
    TVastorAtribut operator[](size_t i) const;
    const_iterator begin() const;
    const_iterator end() const { return const_iterator(box_, size(), nullptr); }
    // Attribute i becomes a (this list's own from now on).
    void set(size_t i, const TVastorAtribut& a);
    void swap(size_t i, size_t j);
    void push_back(const TVastorAtribut& a);
    void clear() { release(std::exchange(box_, nullptr)); }
    template <class It> void assign(It first, It last) {
        if constexpr (std::contiguous_iterator<It>)
            assignItems(std::to_address(first), size_t(last - first));
        else {
            const std::vector<TVastorAtribut> items(first, last);
            assignItems(items.data(), items.size());
        }
    }
    // assign(first, last) sharing recent's list when it holds the same attributes, and recent made
    // this list (an empty range leaves recent as it was): for a reader whose shapes of one object
    // carry one list. The names come from names, shared with every list of the same names made
    // through it. The range is contiguous.
    template <class It> void assignShared(It first, It last, TGIS_AtributList& recent, NameTable& names) {
        assignShared(std::to_address(first), size_t(last - first), recent, names);
    }
    // Both carry the same list object (not merely equal lists).
    bool sharesWith(const TGIS_AtributList& other) const { return box_ && box_ == other.box_; }
    // Both carry the same names object.
    bool sharesNamesWith(const TGIS_AtributList& other) const {
        return box_ && other.box_ && box_->names.sharesWith(other.box_->names);
    }

private:
    // The attributes' values as a list keeps them (room for the few of a cadastral object here).
    using Encoded = QVarLengthArray<uint8_t, 256>;
    struct Box {
        uint32_t refs;
        GisShared<Names> names; // as many as there are attributes, never none
        uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
        const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    };
    static void release(Box* box) noexcept;
    // The count items' names, in a names object of their own.
    static Names ownNames(const TVastorAtribut* items, size_t count);
    // The names of the count items are those of names.
    static bool sameNames(const TVastorAtribut* items, size_t count, const Names& names);
    // The names of the count items: list's names object when they are the same, else a new one.
    static GisShared<Names> namesFor(const TVastorAtribut* items, size_t count, const TGIS_AtributList& list);
    // Appends the bytes of the count attributes to out.
    static void encode(const TVastorAtribut* items, size_t count, Encoded& out);
    // The attributes' bytes are these, names apart; the list is not empty.
    bool holds(const Encoded& bytes) const;
    // The list of these bytes and names (namesFor its attributes) from now on.
    void adopt(const Encoded& bytes, GisShared<Names> names);
    void assignItems(const TVastorAtribut* items, size_t count);
    void assignShared(const TVastorAtribut* items, size_t count, TGIS_AtributList& recent, NameTable& names);
    std::vector<TVastorAtribut> values() const { return {begin(), end()}; }

    Box* box_ = nullptr;
};
