// The compact value store against a plain list of variants: texts kept in the block's room and in
// objects of their own, through stores, resizes, copies and moves.
#include "giskit/gis_variant.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

void expectSame(const GisValueStore& store, const std::vector<TGIS_Variant>& want) {
    ASSERT_EQ(store.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(store.get(i) == want[i]);
        // The emptiness read answers exactly where the text read does, and agrees with it.
        QString text;
        bool empty = false;
        const bool hasText = store.readString(i, text);
        EXPECT_EQ(store.readStringEmpty(i, empty), hasText);
        if (hasText) {
            EXPECT_EQ(empty, text.isEmpty());
        }
    }
}

TGIS_Variant valueFor(int step) {
    switch (step % 6) {
    case 0:
        return TGIS_Variant(QStringLiteral("text %1").arg(step)); // a text with data of its own
    case 1:
        return TGIS_Variant(int64_t(step));
    case 2:
        return TGIS_Variant(QStringLiteral("e"));
    case 3:
        return TGIS_Variant::Null();
    case 4:
        return TGIS_Variant(QDateTime(QDate(2020, 1, 1 + step % 28), QTime(8, 0)));
    default:
        return TGIS_Variant(double(step) / 4);
    }
}

// Stores, resizes, copies and moves in a fixed order, checked after every step.
void exercise(GisValueStore& store, size_t n) {
    std::vector<TGIS_Variant> want(n, TGIS_Variant::Null());
    expectSame(store, want);
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        if (want.empty())
            break;
        const size_t i = size_t(step * 7) % want.size();
        store.set(i, valueFor(step));
        want[i] = valueFor(step);
        if (step % 9 == 0) {
            // Over a value of another kind or of the same.
            store.setString(i, QStringLiteral("over %1").arg(step));
            want[i] = QStringLiteral("over %1").arg(step);
        }
        if (step % 13 == 12) {
            store.setString(i, QString()); // an empty text
            want[i] = QString();
        }
        if (step % 23 == 22) {
            const size_t m = step % 2 ? want.size() + 3 : want.size() - 2;
            store.resize(m);
            want.resize(m, TGIS_Variant::Null());
        }
        if (step % 31 == 30) {
            GisValueStore copy(store);
            expectSame(copy, want);
            GisValueStore moved(std::move(copy));
            expectSame(moved, want);
            store = moved;
        }
        expectSame(store, want);
    }
}

} // namespace

TEST(ValueStore, ValuesReadBackThroughEveryChange) {
    struct Case {
        const char* what;
        size_t values;
        size_t texts; // room for texts; none for a store of its own memory
        bool ownBlock;
    };
    const Case cases[] = {{"own memory", 12, 0, false},
                          {"block without room", 12, 0, true},
                          {"room for two texts", 12, 2, true},
                          {"room for every value", 12, 12, true},
                          {"room beyond the most", 40, 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::max_align_t> memory(
            GisValueStore::blockBytes(c.values, c.texts) / sizeof(std::max_align_t) + 1);
        GisValueStore store;
        if (c.ownBlock)
            store.useBlock(memory.data(), c.values, c.texts);
        else
            store.resize(c.values);
        exercise(store, c.values);
    }
}
