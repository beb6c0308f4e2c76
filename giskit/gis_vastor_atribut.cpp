/*
 * Keeps an attribute list as one reference-counted block: a shared table of name pairs and the
 * bytes encode writes, per attribute a tag byte, its non-zero numbers and its text. The
 * const_iterator walks those bytes, skip stepping over one attribute and read decoding it,
 * together with the names at the same index, on first dereference. Every change decodes the whole
 * list, edits the copy and encodes it again into a new block through adopt, which hands the old
 * block to release. assignShared lets consecutive objects share one block when names and bytes
 * match the recent list, and a NameTable shares name tables found by hash.
 */
#include "giskit/gis_vastor_atribut.h"

#include "giskit/gis_text_bytes.h"

#include <QHashFunctions>
#include <algorithm>
#include <cstring>
#include <new>

// An attribute's bytes: a byte of what follows, then the numbers it marks that are not 0, then
// the text unless it is null or empty.
namespace {

// Which numbers follow, the Vyber flag, and whether the text is null or empty, the two text cases
// that store no text bytes.
enum : uint8_t { HasI = 1, HasF = 2, HasLevel = 4, Chosen = 8, NullText = 16, EmptyText = 32 };

struct Numbers {
    uint8_t tag;
    uint64_t fBits;
};

Numbers numbersOf(const TVastorAtribut& a) {
    Numbers n{0, 0};
    std::memcpy(&n.fBits, &a.ObsahF, sizeof n.fBits); // by its bits: -0 is kept
    // A number of 0 sets no bit and takes no bytes; null is tested before empty because a null
    // QString is empty too, so the two stay apart.
    n.tag = uint8_t((a.ObsahI ? HasI : 0) | (n.fBits ? HasF : 0) | (a.Hladina ? HasLevel : 0) |
                    (a.Vyber ? Chosen : 0) |
                    (a.Obsah.isNull()    ? NullText
                     : a.Obsah.isEmpty() ? EmptyText
                                         : 0));
    return n;
}

// These widths must equal the sizes give and take copy for ObsahI, ObsahF and Hladina, since skip
// steps by this count: HasI and HasF together are 12 bytes after the tag.
size_t numberBytes(uint8_t tag) {
    return (tag & HasI ? 4 : 0) + (tag & HasF ? 8 : 0) + (tag & HasLevel ? 4 : 0);
}

// Copies through memcpy in the machine's byte order, so p needs no alignment.
template <class T> uint8_t* give(uint8_t* p, const T& v) {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

template <class T> const uint8_t* take(const uint8_t* p, T& v) {
    std::memcpy(&v, p, sizeof v);
    return p + sizeof v;
}

bool hasText(uint8_t tag) {
    return !(tag & (NullText | EmptyText));
}

// Steps over one attribute: the tag, its numbers, and the text whose byte length gistext::at reads
// at p; null and empty texts take no bytes.
const uint8_t* skip(const uint8_t* p) {
    const uint8_t tag = *p++;
    p += numberBytes(tag);
    return hasText(tag) ? p + gistext::at(p).bytes : p;
}

// The value at p into out, apart from its names.
void read(const uint8_t* p, TVastorAtribut& out) {
    const uint8_t tag = *p++;
    // Zeroing first makes every number encode left out read back as 0.
    out.ObsahI = 0;
    out.ObsahF = 0;
    out.Hladina = 0;
    if (tag & HasI)
        p = take(p, out.ObsahI);
    if (tag & HasF)
        p = take(p, out.ObsahF);
    if (tag & HasLevel)
        p = take(p, out.Hladina);
    out.Vyber = tag & Chosen;
    // Null is tested before empty, so a null text reads back null and not as an empty string.
    if (tag & NullText)
        out.Obsah = QString();
    else if (tag & EmptyText)
        out.Obsah = QStringLiteral("");
    else
        gistext::read(gistext::at(p), out.Obsah);
}

// The same characters and the same null-ness; at once when both hold one string's data.
bool sameName(const QString& a, const QString& b) {
    // Size and null-ness are cheap to compare first; shared data settles equality without a
    // character comparison.
    return a.size() == b.size() && a.isNull() == b.isNull() && (a.constData() == b.constData() || a == b);
}

} // namespace

TGIS_AtributList::const_iterator::reference TGIS_AtributList::const_iterator::operator*() const {
    // Decoding waits for the first dereference and is cached until ++ moves on, so walking past
    // attributes only skips their bytes.
    if (!decoded_) {
        const NamePair& names = (*box_->names)[i_];
        value_.NazovVGI = names.vgi;
        value_.NazovGIS = names.gis;
        read(p_, value_);
        decoded_ = true;
    }
    return value_;
}

TGIS_AtributList::const_iterator& TGIS_AtributList::const_iterator::operator++() {
    ++i_;
    p_ = skip(p_);
    decoded_ = false;
    return *this;
}

TGIS_AtributList::const_iterator TGIS_AtributList::begin() const {
    return box_ ? const_iterator(box_, 0, box_->bytes()) : end();
}

// Walks i attributes from the start, so each call takes time linear in i.
TVastorAtribut TGIS_AtributList::operator[](size_t i) const {
    const_iterator it = begin();
    for (; i > 0; --i)
        ++it;
    return *it;
}

// Decodes every attribute, replaces one and encodes all again; the block is not edited in place
// because other lists may count it.
void TGIS_AtributList::set(size_t i, const TVastorAtribut& a) {
    std::vector<TVastorAtribut> items = values();
    items[i] = a;
    assign(items.begin(), items.end());
}

void TGIS_AtributList::swap(size_t i, size_t j) {
    std::vector<TVastorAtribut> items = values();
    std::swap(items[i], items[j]);
    assign(items.begin(), items.end());
}

void TGIS_AtributList::push_back(const TVastorAtribut& a) {
    std::vector<TVastorAtribut> items = values();
    items.push_back(a);
    assign(items.begin(), items.end());
}

// The block is freed only when its last reference goes: the Box is destroyed by hand and its
// memory returned through the operator delete matching the operator new in adopt.
void TGIS_AtributList::release(Box* box) noexcept {
    if (!box || --box->refs > 0)
        return;
    box->~Box();
    ::operator delete(box);
}

TGIS_AtributList::Names TGIS_AtributList::ownNames(const TVastorAtribut* items, size_t count) {
    Names own;
    own.reserve(count);
    for (size_t i = 0; i < count; ++i)
        own.push_back({items[i].NazovVGI, items[i].NazovGIS});
    return own;
}

bool TGIS_AtributList::sameNames(const TVastorAtribut* items, size_t count, const Names& names) {
    if (names.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!sameName(items[i].NazovVGI, names[i].vgi) || !sameName(items[i].NazovGIS, names[i].gis))
            return false;
    return true;
}

// Reuses the list's current name table when the items carry the same names, so reassigning values
// keeps one shared table; otherwise a new one is built.
GisShared<TGIS_AtributList::Names> TGIS_AtributList::namesFor(const TVastorAtribut* items, size_t count,
                                                              const TGIS_AtributList& list) {
    if (count > 0 && list.box_ && sameNames(items, count, *list.box_->names))
        return list.box_->names;
    return GisShared<Names>(ownNames(items, count));
}

GisShared<TGIS_AtributList::Names> TGIS_AtributList::NameTable::namesOf(const TVastorAtribut* items,
                                                                        size_t count) {
    // The hash folds in the count and each name pair; tables under the same hash are compared in
    // full, so a collision costs only a comparison.
    size_t hash = count;
    for (size_t i = 0; i < count; ++i)
        hash = qHashMulti(hash, items[i].NazovVGI, items[i].NazovGIS);
    const auto [from, to] = byHash_.equal_range(hash);
    for (auto it = from; it != to; ++it)
        if (sameNames(items, count, *it->second))
            return it->second;
    // A table not found is added under its hash, where later objects with the same names find it.
    return byHash_.emplace(hash, GisShared<Names>(ownNames(items, count)))->second;
}

void TGIS_AtributList::encode(const TVastorAtribut* items, size_t count, Encoded& out) {
    for (size_t i = 0; i < count; ++i) {
        const TVastorAtribut& a = items[i];
        const Numbers n = numbersOf(a);
        const gistext::Form form = hasText(n.tag) ? gistext::formOf(a.Obsah) : gistext::Form{};
        const qsizetype at = out.size();
        // Grows out by exactly this attribute's size, from its tag and text form, so the writes
        // below fill it without further checks.
        out.resize(at + qsizetype(1 + numberBytes(n.tag) + (hasText(n.tag) ? form.bytes : 0)));
        uint8_t* p = out.data() + at;
        *p++ = n.tag;
        if (n.tag & HasI)
            p = give(p, a.ObsahI);
        if (n.tag & HasF)
            p = give(p, n.fBits);
        if (n.tag & HasLevel)
            p = give(p, a.Hladina);
        if (hasText(n.tag))
            gistext::put(p, a.Obsah, form);
    }
}

bool TGIS_AtributList::holds(const Encoded& bytes) const {
    // Skips size() attributes to find where the held bytes end, then compares their length and
    // content with bytes.
    const uint8_t* end = box_->bytes();
    for (size_t i = size(); i > 0; --i)
        end = skip(end);
    const size_t held = size_t(end - box_->bytes());
    return held == size_t(bytes.size()) && std::memcmp(box_->bytes(), bytes.data(), held) == 0;
}

void TGIS_AtributList::assignItems(const TVastorAtribut* items, size_t count) {
    // An empty list holds no block at all.
    if (count == 0) {
        clear();
        return;
    }
    Encoded bytes;
    encode(items, count, bytes);
    adopt(bytes, namesFor(items, count, *this));
}

void TGIS_AtributList::assignShared(const TVastorAtribut* items, size_t count, TGIS_AtributList& recent,
                                    NameTable& table) {
    if (count == 0) {
        clear(); // recent stays for the next object's names: objects without attributes come between
        return;
    }
    // Mostly the object before had the same names.
    GisShared<Names> names = recent.box_ && sameNames(items, count, *recent.box_->names)
                                 ? recent.box_->names
                                 : table.namesOf(items, count);
    Encoded bytes;
    encode(items, count, bytes);
    // With equal names and bytes recent's block is reused, so a run of objects with equal
    // attributes shares one block; otherwise recent takes a new block first and this list then
    // shares it.
    if (!(recent.box_ && names.sharesWith(recent.box_->names) && recent.holds(bytes)))
        recent.adopt(bytes, std::move(names));
    *this = recent;
}

void TGIS_AtributList::adopt(const Encoded& bytes, GisShared<Names> names) {
    // The Box and its bytes are one allocation, the bytes following the Box; refs starts at 1 for
    // this list.
    Box* box = new (::operator new(sizeof(Box) + size_t(bytes.size()))) Box{1, std::move(names)};
    std::memcpy(box->bytes(), bytes.data(), size_t(bytes.size()));
    // The old block is released only after box_ points at the new one, and is freed only if no
    // other list still counts it.
    release(std::exchange(box_, box));
}
