#include "vgi/model/vgi_entity_list.h"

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
