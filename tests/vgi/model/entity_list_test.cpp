#include "vgi/model/vgi_entity_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vgi;

namespace {

TVastorObjektEntity key(int64_t cislo, int32_t uid = 1, int32_t hladina = 1, double z = 0) {
    TVastorObjektEntity e;
    e.Kataster = 1;
    e.Hladina = hladina;
    e.Cislo = cislo;
    e.UID = uid;
    e.Z = z;
    return e;
}

std::vector<int64_t> numbers(const Entity_List& list) {
    std::vector<int64_t> r;
    for (const auto& e : list.Entities)
        r.push_back(e.Cislo);
    return r;
}

TEST(EntityList, CompareDataFieldsUidAndZ) {
    Entity_List list;
    const TVastorObjektEntity a = key(5, 1, 1, 0.0);
    EXPECT_EQ(list.CompareData(&a, nullptr), 0);
    EXPECT_EQ(list.CompareData(nullptr, &a), 0);
    const TVastorObjektEntity z = key(5, 1, 1, 99.0);
    EXPECT_EQ(list.CompareData(&a, &z), 0); // Z takes no part
    const TVastorObjektEntity u2 = key(5, 2);
    EXPECT_EQ(list.CompareData(&a, &u2), -1);
    EXPECT_EQ(list.CompareData(&u2, &a), 1);
    const TVastorObjektEntity u0 = key(5, 0);
    EXPECT_EQ(list.CompareData(&a, &u0), 0); // a UID below 1 compares equal
    list.MainData = true;
    EXPECT_EQ(list.CompareData(&a, &u2), 0);
    list.MainData = false;

    // Field order: Kataster, Hladina, Kod, Cislo, Cast, Diel, TypObjektu.
    TVastorObjektEntity lo = key(5), hi = key(5);
    lo.Kataster = 1;
    hi.Kataster = 2;
    hi.Hladina = 0;
    EXPECT_EQ(list.CompareData(&lo, &hi), -1);
    hi = key(5);
    hi.Kod = -1;
    EXPECT_EQ(list.CompareData(&lo, &hi), 1);
    hi = key(5);
    hi.Cast = 1;
    hi.Cislo = 4;
    EXPECT_EQ(list.CompareData(&lo, &hi), 1);
    hi = key(5);
    hi.Diel = int64_t(1) << 40;
    EXPECT_EQ(list.CompareData(&lo, &hi), -1);
    hi = key(5, 0);
    hi.TypObjektu = TTypObjektu::TypObjektuText;
    EXPECT_EQ(list.CompareData(&lo, &hi), -1);
}

TEST(EntityList, SortedAdditionsKeepOrderAndRejectDuplicates) {
    Entity_List list;
    list.Sorted = true;
    for (int64_t n : {3, 1, 2})
        EXPECT_TRUE(list.AddEntity(key(n)));
    EXPECT_EQ(numbers(list), (std::vector<int64_t>{1, 2, 3}));
    list.AddEntity(key(2));
    EXPECT_EQ(list.GetNumOfEntities(), 3);
    list.AddEntity(key(2, 0)); // equal to key 2 through its UID 0
    EXPECT_EQ(list.GetNumOfEntities(), 3);
    list.AddEntity(key(9));
    EXPECT_EQ(numbers(list), (std::vector<int64_t>{1, 2, 3, 9}));
    list.AddEntity(key(0));
    EXPECT_EQ(numbers(list).front(), 0);

    int32_t m = -1;
    EXPECT_TRUE(list.FindEntity(key(3), m));
    EXPECT_EQ(m, 3);
    EXPECT_FALSE(list.FindEntity(key(4), m));
    EXPECT_FALSE(list.RemoveEntity(key(4)));
    EXPECT_EQ(list.GetNumOfEntities(), 5);
    EXPECT_TRUE(list.RemoveEntity(key(1)));
    EXPECT_EQ(numbers(list), (std::vector<int64_t>{0, 2, 3, 9}));

    Entity_List two;
    two.Sorted = true;
    two.AddEntity(key(1));
    two.AddEntity(key(2));
    EXPECT_TRUE(two.FindEntity(key(1), m));
    EXPECT_EQ(m, 0);
    two.DeleteData();
    EXPECT_EQ(two.GetNumOfEntities(), 0);
    EXPECT_TRUE(two.Sorted);
    EXPECT_FALSE(two.FindEntity(key(1), m));
}

TEST(EntityList, UnsortedKeepsDuplicatesAndFindsTheFirst) {
    Entity_List list;
    list.AddEntity(key(7));
    list.AddEntity(key(3));
    list.AddEntity(key(7));
    EXPECT_EQ(list.GetNumOfEntities(), 3);
    int32_t m = -1;
    EXPECT_TRUE(list.FindEntity(key(7), m));
    EXPECT_EQ(m, 0);
    list.SortEntity();
    EXPECT_EQ(numbers(list), (std::vector<int64_t>{3, 7, 7}));
    Entity_List empty;
    empty.SortEntity();
    Entity_List one;
    one.AddEntity(key(4));
    one.SortEntity();
    EXPECT_EQ(numbers(one), (std::vector<int64_t>{4}));
}

TEST(EntityList, SortsLongListsThroughThePartition) {
    std::mt19937 rng(20240501);
    for (int size : {17, 40, 257, 2000}) {
        Entity_List list;
        std::vector<TVastorObjektEntity> keys;
        for (int i = 0; i < size; ++i) {
            TVastorObjektEntity e = key(int64_t(rng() % 50), int32_t(1 + rng() % 1000), int32_t(rng() % 3));
            e.Kod = int32_t(rng() % 2);
            keys.push_back(e);
            list.AddEntity(e);
        }
        list.SortEntity();
        ASSERT_EQ(list.GetNumOfEntities(), size);
        for (int i = 1; i < size; ++i)
            EXPECT_LE(list.CompareData(&list.Entities[size_t(i - 1)], &list.Entities[size_t(i)]), 0)
                << size << ":" << i;
        // A permutation of the input.
        auto byAll = [](const TVastorObjektEntity& a, const TVastorObjektEntity& b) {
            return std::tie(a.Hladina, a.Kod, a.Cislo, a.UID) < std::tie(b.Hladina, b.Kod, b.Cislo, b.UID);
        };
        std::vector<TVastorObjektEntity> sorted = list.Entities;
        std::sort(keys.begin(), keys.end(), byAll);
        std::sort(sorted.begin(), sorted.end(), byAll);
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(keys[size_t(i)].UID, sorted[size_t(i)].UID);
    }
}

// Keys whose UID is below 1 compare equal to keys they are not equal to, so the ordering is not
// consistent; sorting such a list must stay inside it and keep every entry.
TEST(EntityList, EqualKeysAndUidZeroBeyondSixteenEntries) {
    Entity_List same;
    for (int i = 0; i < 40; ++i)
        same.AddEntity(key(5, i % 3 == 0 ? 0 : 40 - i));
    same.SortEntity();
    ASSERT_EQ(same.GetNumOfEntities(), 40);
    // The keys with UIDs ordered among themselves where no UID-0 key sits between them.
    int zeros = 0;
    for (const auto& e : same.Entities)
        zeros += e.UID == 0;
    EXPECT_EQ(zeros, 14);

    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        Entity_List list;
        const int size = 17 + int(rng() % 100);
        for (int i = 0; i < size; ++i)
            list.AddEntity(key(int64_t(rng() % 3), int32_t(rng() % 4) - 1));
        list.SortEntity();
        ASSERT_EQ(list.GetNumOfEntities(), size);
        // The fields still come in ascending order.
        for (int i = 1; i < size; ++i)
            EXPECT_LE(list.Entities[size_t(i - 1)].Cislo, list.Entities[size_t(i)].Cislo);
    }

    // All equal keys: each partition pass swaps from both ends inwards, so the first pass reverses
    // the list; the part above each split is passed over again (reversing what is left of it),
    // while the part below it is short enough for the exchange sort, which leaves equal keys alone.
    Entity_List equal;
    for (int i = 0; i < 33; ++i) {
        auto e = key(1, 0);
        e.Z = i;
        equal.AddEntity(e);
    }
    equal.SortEntity();
    ASSERT_EQ(equal.GetNumOfEntities(), 33);
    const std::vector<int> order{32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                 0,  1,  2,  3,  4,  5,  6,  7,  15, 14, 13, 12, 8,  9,  11, 10};
    std::vector<int> got;
    for (const auto& e : equal.Entities)
        got.push_back(int(e.Z));
    EXPECT_EQ(got, order);
}

// Keys of distinct uids of at least 1: SortStrict gives the order SortEntity gives, whether the
// fields pack into whole numbers (small, negative, single-valued ranges) or not (the full range of
// the 64-bit fields), from random, ascending, descending and shuffled input.
TEST(EntityList, StrictSortAgreesWithTheListsOwnSort) {
    struct Case {
        const char* name;
        int64_t numbers; // Cislo from -numbers/2 on
        bool wide;       // Diel over the whole 64-bit range
        int order;       // 0 random, 1 ascending, -1 descending, 2 shuffled (uids out of order)
        int size;
    };
    const Case cases[] = {
        {"packed_random", 50, false, 0, 3000},
        {"packed_ascending", 50, false, 1, 500},
        {"packed_descending", 50, false, -1, 500},
        {"single_values", 1, false, 0, 40},
        {"wide_random", 1000, true, 0, 2000},
        {"wide_ascending", 1000, true, 1, 300},
        {"two_keys", 7, false, -1, 2},
        // Many keys equal but for the uid, the uids not ascending with the position.
        {"ties_descending", 3, false, -1, 600},
        {"ties_shuffled", 3, false, 2, 600},
    };
    std::mt19937_64 rng(20261216);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TVastorObjektEntity> keys;
        for (int i = 0; i < c.size; ++i) {
            TVastorObjektEntity e =
                key(int64_t(rng() % uint64_t(c.numbers)) - c.numbers / 2, 1 + i, int32_t(rng() % 4) - 1);
            e.Kataster = int32_t(rng() % 3) * 400000;
            e.Kod = int32_t(rng() % 2);
            e.Cast = int32_t(rng() % 5) - 2;
            e.Diel = c.wide ? int64_t(rng()) : int64_t(rng() % 3);
            e.TypObjektu = TTypObjektu(uint8_t(rng() % 4));
            keys.push_back(e);
        }
        Entity_List reference;
        reference.Entities = keys;
        reference.SortEntity();
        if (c.order != 0) {
            keys = reference.Entities;
            if (c.order < 0)
                std::reverse(keys.begin(), keys.end());
            if (c.order == 2)
                std::shuffle(keys.begin(), keys.end(), rng);
        }
        Entity_List strict;
        strict.Entities = keys;
        strict.SortStrict();
        ASSERT_EQ(strict.GetNumOfEntities(), c.size);
        for (int i = 0; i < c.size; ++i)
            ASSERT_EQ(strict.Entities[size_t(i)].UID, reference.Entities[size_t(i)].UID) << i;
    }
}

} // namespace
