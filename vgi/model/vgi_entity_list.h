#pragma once
// Sorted list of the sort keys of exported objects, with binary search. The ordering CompareData
// is not a strict weak order when a UID is below 1, so the list sorts and searches with its own
// routines only (never std::sort, std::lower_bound or an ordered container).
#include "vgi/model/vgi_records.h"

#include <cstdint>
#include <vector>

namespace vgi {

class Entity_List {
public:
    std::vector<TVastorObjektEntity> Entities;
    // Every addition keeps ascending order and rejects a key equal to one already present.
    bool Sorted = false;
    // UID takes no part in deciding that two keys are equal.
    bool MainData = false;

    Entity_List() = default;

    void DeleteData();
    bool AddEntity(const TVastorObjektEntity& ent);
    bool RemoveEntity(const TVastorObjektEntity& ent);
    // -1, 0 or 1; 0 when either key is missing. Z never takes part.
    int32_t CompareData(const TVastorObjektEntity* Item1, const TVastorObjektEntity* Item2) const;
    void SortEntity();
    // The order SortEntity gives for keys whose uids are distinct and at least 1 (no two keys
    // compare equal, so the order is strict and total): by whole numbers when the keys' fields,
    // less their least values, fit 64 bits together with the entry's position (the uid left out
    // when the uids ascend with the position), sorted digit by digit; else by the fields.
    void SortStrict();
    // Places the last entry into the order of the entries before it, or drops it when one of them
    // is equal to it.
    void SortEntityAdd();
    // True when an entry equal to ent exists, with m its index.
    bool FindEntity(const TVastorObjektEntity& ent, int32_t& m) const;
    int32_t GetNumOfEntities() const { return int32_t(Entities.size()); }

private:
    int32_t compare(int32_t a, const TVastorObjektEntity& b) const {
        return CompareData(&Entities[size_t(a)], &b);
    }
    void quickSort(int32_t LL, int32_t HH);
};

} // namespace vgi
