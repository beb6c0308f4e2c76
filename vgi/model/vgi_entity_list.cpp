#include "vgi/model/vgi_entity_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <tuple>
#include <utility>

namespace vgi {

namespace {

template <typename T> int32_t order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

void Entity_List::DeleteData() {
    while (!Entities.empty())
        Entities.pop_back();
}

bool Entity_List::AddEntity(const TVastorObjektEntity& ent) {
    Entities.push_back(ent);
    if (Sorted)
        SortEntityAdd();
    return true;
}

bool Entity_List::RemoveEntity(const TVastorObjektEntity& ent) {
    int32_t m = 0;
    if (!FindEntity(ent, m))
        return false;
    Entities.erase(Entities.begin() + m);
    return true;
}

int32_t Entity_List::CompareData(const TVastorObjektEntity* Item1, const TVastorObjektEntity* Item2) const {
    if (!Item1 || !Item2)
        return 0;
    const TVastorObjektEntity& a = *Item1;
    const TVastorObjektEntity& b = *Item2;
    const bool sameFields = a.Kataster == b.Kataster && a.Hladina == b.Hladina && a.Kod == b.Kod &&
                            a.Cislo == b.Cislo && a.Cast == b.Cast && a.Diel == b.Diel &&
                            a.TypObjektu == b.TypObjektu;
    if (sameFields && (MainData || a.UID == b.UID))
        return 0;
    if (int32_t r = order(a.Kataster, b.Kataster))
        return r;
    if (int32_t r = order(a.Hladina, b.Hladina))
        return r;
    if (int32_t r = order(a.Kod, b.Kod))
        return r;
    if (int32_t r = order(a.Cislo, b.Cislo))
        return r;
    if (int32_t r = order(a.Cast, b.Cast))
        return r;
    if (int32_t r = order(a.Diel, b.Diel))
        return r;
    if (int32_t r = order(uint8_t(a.TypObjektu), uint8_t(b.TypObjektu)))
        return r;
    if (a.UID >= 1 && b.UID >= 1)
        return order(a.UID, b.UID);
    return 0;
}

// Quicksort with an exchange sort for short ranges. The index guards on the two scans never act
// for a consistent ordering; they keep the scans inside the range when UIDs below 1 make the
// ordering inconsistent.
void Entity_List::quickSort(int32_t LL, int32_t HH) {
    if (HH - LL < 16) {
        for (int32_t i = LL; i < HH; ++i) {
            for (int32_t j = i + 1; j <= HH; ++j) {
                if (CompareData(&Entities[size_t(i)], &Entities[size_t(j)]) > 0)
                    std::swap(Entities[size_t(i)], Entities[size_t(j)]);
            }
        }
        return;
    }
    int32_t i = 0;
    do {
        const TVastorObjektEntity pivot = Entities[size_t((LL + HH) / 2)];
        i = LL;
        int32_t j = HH;
        do {
            while (i <= HH && compare(i, pivot) < 0)
                ++i;
            while (j >= LL && compare(j, pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(Entities[size_t(i)], Entities[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (LL < j)
            quickSort(LL, j);
        LL = i;
    } while (i < HH);
}

void Entity_List::SortEntity() {
    if (Entities.size() > 1)
        quickSort(0, int32_t(Entities.size()) - 1);
}

namespace {

// Packs numbers of a known range into the high bits of a whole number, the first most significant.
struct KeyPacker {
    struct Field {
        int64_t least = std::numeric_limits<int64_t>::max();
        int64_t most = std::numeric_limits<int64_t>::min();
        int shift = 0;
        void see(int64_t v) {
            least = std::min(least, v);
            most = std::max(most, v);
        }
        int bits() const { return std::bit_width(uint64_t(most) - uint64_t(least)); }
    };
    static constexpr size_t kFields = 8;
    std::array<Field, kFields> fields;

    static std::array<int64_t, kFields> of(const TVastorObjektEntity& e) {
        return {e.Kataster, e.Hladina, e.Kod, e.Cislo, e.Cast, e.Diel, int64_t(uint8_t(e.TypObjektu)), e.UID};
    }
    // The shifts of the fields above `low` bits; false when they do not fit 64 bits.
    bool place(int low) {
        int at = low;
        for (size_t f = kFields; f-- > 0;) {
            fields[f].shift = at;
            at += fields[f].bits();
        }
        used = at;
        return at <= 64;
    }
    // The bits the packed numbers take (after place).
    int bits() const { return used; }
    int used = 0;
    // Leaves the uid out (no bits of its own): the entry's position in the low bits orders equal
    // fields as the uids would when they ascend with the position.
    void dropUid() { fields[kFields - 1].most = fields[kFields - 1].least; }
    uint64_t pack(const TVastorObjektEntity& e) const {
        const auto v = of(e);
        uint64_t r = 0;
        for (size_t f = 0; f < kFields; ++f)
            if (fields[f].bits() > 0)
                r |= (uint64_t(v[f]) - uint64_t(fields[f].least)) << fields[f].shift;
        return r;
    }
};

// Sorts whole numbers below 2^bits, least significant digit first, 13 bits a digit; a digit that
// all numbers share takes no pass. No comparisons, so no mispredicted branches.
void radixSort(std::vector<uint64_t>& keys, int bits) {
    constexpr int kDigit = 13;
    constexpr size_t kBuckets = size_t(1) << kDigit;
    const size_t n = keys.size();
    const int passes = (bits + kDigit - 1) / kDigit;
    std::vector<uint32_t> counts(size_t(passes) * kBuckets);
    for (uint64_t k : keys)
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p) * kBuckets + ((k >> (p * kDigit)) & (kBuckets - 1))];
    std::vector<uint64_t> other(n);
    for (int p = 0; p < passes; ++p) {
        uint32_t* c = counts.data() + size_t(p) * kBuckets;
        const int shift = p * kDigit;
        if (c[(keys[0] >> shift) & (kBuckets - 1)] == n)
            continue;
        uint32_t at = 0;
        for (size_t b = 0; b < kBuckets; ++b)
            at += std::exchange(c[b], at);
        for (uint64_t k : keys)
            other[c[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(other);
    }
}

} // namespace

void Entity_List::SortStrict() {
    const size_t n = Entities.size();
    if (n <= 1)
        return;
    KeyPacker packer;
    for (const TVastorObjektEntity& e : Entities) {
        const auto v = KeyPacker::of(e);
        for (size_t f = 0; f < KeyPacker::kFields; ++f)
            packer.fields[f].see(v[f]);
    }
    const int low = std::bit_width(uint64_t(n - 1));
    // Keys appended in uid order (as an export collects them) need no uid bits.
    bool uidsAscend = true;
    for (size_t i = 1; i < n && uidsAscend; ++i)
        uidsAscend = Entities[i - 1].UID < Entities[i].UID;
    if (uidsAscend)
        packer.dropUid();
    if (!packer.place(low)) {
        // CompareData's order for such keys: the fields, the object type, then the uid.
        const auto before = [](const TVastorObjektEntity& a, const TVastorObjektEntity& b) {
            return std::tie(a.Kataster, a.Hladina, a.Kod, a.Cislo, a.Cast, a.Diel, a.TypObjektu, a.UID) <
                   std::tie(b.Kataster, b.Hladina, b.Kod, b.Cislo, b.Cast, b.Diel, b.TypObjektu, b.UID);
        };
        // A layer read from a written file comes in this order already.
        if (!std::is_sorted(Entities.begin(), Entities.end(), before))
            std::sort(Entities.begin(), Entities.end(), before);
        return;
    }
    // Each key with its position in the low bits: the fields decide, as no two keys are equal.
    std::vector<uint64_t> packed(n);
    for (size_t i = 0; i < n; ++i)
        packed[i] = packer.pack(Entities[i]) | uint64_t(i);
    if (std::is_sorted(packed.begin(), packed.end()))
        return;
    // Few keys: a comparison sort costs less than the digit counts.
    constexpr size_t kRadixFrom = 256;
    if (n < kRadixFrom || n > UINT32_MAX)
        std::sort(packed.begin(), packed.end());
    else
        radixSort(packed, packer.bits());
    // Entry i takes the entry at position from[i]: the permutation applied in place, cycle by cycle
    // (a position done is marked as taking itself).
    const uint64_t mask = (uint64_t(1) << low) - 1;
    std::vector<uint64_t>& from = packed;
    for (uint64_t& p : from)
        p &= mask;
    for (size_t i = 0; i < n; ++i) {
        if (from[i] == i)
            continue;
        const TVastorObjektEntity first = Entities[i];
        size_t j = i;
        while (from[j] != i) {
            const size_t k = size_t(from[j]);
            Entities[j] = Entities[k];
            from[j] = j;
            j = k;
        }
        Entities[j] = first;
        from[j] = j;
    }
}

void Entity_List::SortEntityAdd() {
    const int32_t n = int32_t(Entities.size());
    if (n <= 1)
        return;
    const TVastorObjektEntity added = Entities.back();
    // First entry that does not compare below the new one.
    int32_t l = 0;
    int32_t h = n - 2;
    while (l <= h) {
        const int32_t mid = l + (h - l) / 2;
        if (compare(mid, added) < 0)
            l = mid + 1;
        else
            h = mid - 1;
    }
    if (l <= n - 2 && compare(l, added) == 0) {
        Entities.pop_back();
        return;
    }
    Entities.pop_back();
    Entities.insert(Entities.begin() + l, added);
}

bool Entity_List::FindEntity(const TVastorObjektEntity& ent, int32_t& m) const {
    const int32_t n = int32_t(Entities.size());
    if (n == 0)
        return false;
    if (!Sorted) {
        for (int32_t i = 0; i < n; ++i) {
            if (compare(i, ent) == 0) {
                m = i;
                return true;
            }
        }
        return false;
    }
    int32_t l = 0;
    int32_t r = n - 1;
    while (l <= r) {
        const int32_t mid = l + (r - l) / 2;
        const int32_t c = compare(mid, ent);
        if (c == 0) {
            m = mid;
            return true;
        }
        if (c < 0)
            l = mid + 1;
        else
            r = mid - 1;
    }
    return false;
}

} // namespace vgi
