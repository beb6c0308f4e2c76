#include "giskit/gis_vastor_atribut.h"

#include "giskit/gis_text_bytes.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <new>

// An attribute's bytes: a byte of what follows, then the numbers it marks that are not 0, then
// the text unless it is null or empty.
namespace {

enum : uint8_t { HasI = 1, HasF = 2, HasLevel = 4, Chosen = 8, NullText = 16, EmptyText = 32 };

struct Numbers {
    uint8_t tag;
    uint64_t fBits;
};

Numbers numbersOf(const TVastorAtribut& a) {
    Numbers n{0, 0};
    std::memcpy(&n.fBits, &a.ObsahF, sizeof n.fBits); // by its bits: -0 is kept
    n.tag = uint8_t((a.ObsahI ? HasI : 0) | (n.fBits ? HasF : 0) | (a.Hladina ? HasLevel : 0) |
                    (a.Vyber ? Chosen : 0) |
                    (a.Obsah.isNull()    ? NullText
                     : a.Obsah.isEmpty() ? EmptyText
                                         : 0));
    return n;
}

size_t numberBytes(uint8_t tag) {
    return (tag & HasI ? 4 : 0) + (tag & HasF ? 8 : 0) + (tag & HasLevel ? 4 : 0);
}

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

// The bytes of a, with its text's form into form.
size_t bytesOf(const TVastorAtribut& a, gistext::Form& form) {
    const uint8_t tag = numbersOf(a).tag;
    if (!hasText(tag))
        return 1 + numberBytes(tag);
    form = gistext::formOf(a.Obsah);
    return 1 + numberBytes(tag) + form.bytes;
}

// Writes a at p, its text in its form (as bytesOf gave it).
uint8_t* put(uint8_t* p, const TVastorAtribut& a, const gistext::Form& form) {
    const Numbers n = numbersOf(a);
    *p++ = n.tag;
    if (n.tag & HasI)
        p = give(p, a.ObsahI);
    if (n.tag & HasF)
        p = give(p, n.fBits);
    if (n.tag & HasLevel)
        p = give(p, a.Hladina);
    return hasText(n.tag) ? gistext::put(p, a.Obsah, form) : p;
}

const uint8_t* skip(const uint8_t* p) {
    const uint8_t tag = *p++;
    p += numberBytes(tag);
    return hasText(tag) ? p + gistext::at(p).bytes : p;
}

// The value at p into out, apart from its names.
void read(const uint8_t* p, TVastorAtribut& out) {
    const uint8_t tag = *p++;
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
    if (tag & NullText)
        out.Obsah = QString();
    else if (tag & EmptyText)
        out.Obsah = QStringLiteral("");
    else
        gistext::read(gistext::at(p), out.Obsah);
}

// The value at p is a's, apart from the names; p moves past it.
bool same(const uint8_t*& p, const TVastorAtribut& a) {
    const Numbers n = numbersOf(a);
    if (*p != n.tag)
        return false;
    const uint8_t* q = p + 1;
    if (n.tag & HasI && std::memcmp(q, &a.ObsahI, 4) != 0)
        return false;
    q += n.tag & HasI ? 4 : 0;
    if (n.tag & HasF && std::memcmp(q, &n.fBits, 8) != 0)
        return false;
    q += n.tag & HasF ? 8 : 0;
    if (n.tag & HasLevel && std::memcmp(q, &a.Hladina, 4) != 0)
        return false;
    q += n.tag & HasLevel ? 4 : 0;
    if (hasText(n.tag)) {
        const gistext::Entry e = gistext::at(q);
        if (e.length != size_t(a.Obsah.size()))
            return false;
        const char16_t* u = reinterpret_cast<const char16_t*>(a.Obsah.constData());
        if (e.wide
                ? std::memcmp(e.chars, u, e.length * 2) != 0
                : !std::equal(e.chars, e.chars + e.length, u, [](uint8_t c, char16_t w) { return c == w; }))
            return false;
        q += e.bytes;
    }
    p = q;
    return true;
}

// The same characters and the same null-ness; at once when both hold one string's data.
bool sameName(const QString& a, const QString& b) {
    return a.size() == b.size() && a.isNull() == b.isNull() && (a.constData() == b.constData() || a == b);
}

} // namespace

TGIS_AtributList::const_iterator::reference TGIS_AtributList::const_iterator::operator*() const {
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

TVastorAtribut TGIS_AtributList::operator[](size_t i) const {
    const_iterator it = begin();
    for (; i > 0; --i)
        ++it;
    return *it;
}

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

void TGIS_AtributList::release(Box* box) noexcept {
    if (!box || --box->refs > 0)
        return;
    box->~Box();
    ::operator delete(box);
}

GisShared<TGIS_AtributList::Names> TGIS_AtributList::namesFor(const TVastorAtribut* items, size_t count,
                                                              const TGIS_AtributList& list) {
    if (list.size() == count && count > 0) {
        const Names& theirs = *list.box_->names;
        size_t i = 0;
        while (i < count && sameName(items[i].NazovVGI, theirs[i].vgi) &&
               sameName(items[i].NazovGIS, theirs[i].gis))
            ++i;
        if (i == count)
            return list.box_->names;
    }
    Names own;
    own.reserve(count);
    for (size_t i = 0; i < count; ++i)
        own.push_back({items[i].NazovVGI, items[i].NazovGIS});
    return GisShared<Names>(std::move(own));
}

bool TGIS_AtributList::holdsValues(const TVastorAtribut* items, size_t count) const {
    const uint8_t* p = box_->bytes();
    for (size_t i = 0; i < count; ++i)
        if (!same(p, items[i]))
            return false;
    return true;
}

void TGIS_AtributList::assignItems(const TVastorAtribut* items, size_t count) {
    if (count == 0)
        clear();
    else
        assignItems(items, count, namesFor(items, count, *this));
}

void TGIS_AtributList::assignShared(const TVastorAtribut* items, size_t count, TGIS_AtributList& recent) {
    if (count == 0)
        recent.clear();
    else if (GisShared<Names> names = namesFor(items, count, recent);
             !(recent.box_ && names.sharesWith(recent.box_->names) && recent.holdsValues(items, count)))
        recent.assignItems(items, count, std::move(names));
    *this = recent;
}

void TGIS_AtributList::assignItems(const TVastorAtribut* items, size_t count, GisShared<Names> names) {
    QVarLengthArray<gistext::Form, 8> forms(static_cast<qsizetype>(count));
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += bytesOf(items[i], forms[qsizetype(i)]);
    Box* box = new (::operator new(sizeof(Box) + bytes)) Box{1, std::move(names)};
    uint8_t* p = box->bytes();
    for (size_t i = 0; i < count; ++i)
        p = put(p, items[i], forms[qsizetype(i)]);
    release(std::exchange(box_, box));
}
