// Free attributes of a shape, AreaZEQ and the copying constructor.
#include "giskit_test_util.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

std::unique_ptr<TGIS_Shape> freeShape() {
    return TGIS_Shape::CreateOfType(TGIS_ShapeType::Polygon);
}

} // namespace

TEST(AddAtribut, ReplaceMatchesWithoutRegardToCaseUnderTheVgiName) {
    auto s = freeShape();
    s->AddAtribut(QStringLiteral("POPIS"), QString(), QStringLiteral("abc"));
    s->AddAtribut(QStringLiteral("X"), QStringLiteral("popis"), QStringLiteral("def"));
    ASSERT_EQ(s->EntityAtributes.size(), 1u);
    const TVastorAtribut& a = s->EntityAtributes[0];
    EXPECT_EQ(a.NazovVGI, QStringLiteral("POPIS"));
    EXPECT_EQ(a.NazovGIS, QStringLiteral("POPIS"));
    EXPECT_EQ(a.Obsah, QStringLiteral("def"));
    EXPECT_TRUE(a.Vyber);
    // The flag variant sets the flag on a match and on a new entry.
    s->AddAtribut(QStringLiteral("POPIS"), QString(), QStringLiteral("ghi"), false);
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("7"), false);
    EXPECT_FALSE(s->EntityAtributes[0].Vyber);
    EXPECT_FALSE(s->EntityAtributes[1].Vyber);
}

TEST(AddAtribut, EmptyKeyOrValueChangesNothing) {
    auto s = freeShape();
    s->AddAtribut(QStringLiteral("A"), QString(), QString());
    s->AddAtribut(QString(), QString(), QStringLiteral("v"));
    s->AddAtribut(QStringLiteral("A"), QString(), QString(), true);
    s->AddAtribut(QStringLiteral("A"), QString(), QString(), 1, true);
    s->AddAtribut(QStringLiteral("A"), QString(), QString(), int64_t(1), int64_t(1), 1.0);
    EXPECT_TRUE(s->EntityAtributes.empty());
}

TEST(AddAtribut, PerLayerVariantMatchesExactlyAndAppendsWithPridaj) {
    auto s = freeShape();
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("a"), 1, false);
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("b"), 1, false); // same name and layer
    ASSERT_EQ(s->EntityAtributes.size(), 1u);
    EXPECT_EQ(s->EntityAtributes[0].Obsah, QStringLiteral("b"));
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("c"), 1, true);  // always appends
    s->AddAtribut(QStringLiteral("drp"), QString(), QStringLiteral("d"), 1, false); // case counts
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("e"), 2, false); // other layer
    ASSERT_EQ(s->EntityAtributes.size(), 4u);
    EXPECT_EQ(s->EntityAtributes[1].Obsah, QStringLiteral("c"));
    EXPECT_EQ(s->EntityAtributes[2].NazovVGI, QStringLiteral("drp"));
    EXPECT_EQ(s->EntityAtributes[3].Hladina, 2);
}

TEST(AddAtribut, AccumulatingVariantSumsAndPutsTheLargestSumFirst) {
    auto s = freeShape();
    s->AddAtribut(QStringLiteral("POPIS"), QString(), QStringLiteral("x"));
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("2"), int64_t(1), int64_t(0), 10.0);
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("3"), int64_t(1), int64_t(44), 5.0);
    ASSERT_EQ(s->EntityAtributes.size(), 2u);
    EXPECT_EQ(s->EntityAtributes[0].NazovVGI, QStringLiteral("DRP"));
    EXPECT_DOUBLE_EQ(s->EntityAtributes[0].ObsahF, 15.0);
    EXPECT_EQ(s->EntityAtributes[0].ObsahI, 44); // taken because it was 0
    EXPECT_EQ(s->EntityAtributes[0].Obsah, QStringLiteral("2"));
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("7"), int64_t(2), int64_t(0), 20.0);
    ASSERT_EQ(s->EntityAtributes.size(), 3u);
    EXPECT_EQ(s->EntityAtributes[0].Hladina, 2);
    EXPECT_EQ(s->EntityAtributes[1].Hladina, 1);
    EXPECT_EQ(s->EntityAtributes[2].NazovVGI, QStringLiteral("POPIS"));
    EXPECT_EQ(s->GetAtribut(QStringLiteral("DRP")), QStringLiteral("7"));
}

TEST(GetAtribut, LooksUpByExactNameIndexAndLayer) {
    auto s = freeShape();
    EXPECT_EQ(s->GetAtribut(3), QStringLiteral("0"));
    s->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("5"), 3, false);
    EXPECT_EQ(s->GetAtribut(QStringLiteral("drp")), QString());
    EXPECT_EQ(s->GetAtribut(QStringLiteral("DRP")), QStringLiteral("5"));
    EXPECT_EQ(s->GetAtribut(QString()), QString());
    EXPECT_EQ(s->GetAtributIndex(QStringLiteral("DRP")), 0);
    EXPECT_EQ(s->GetAtributIndex(QStringLiteral("drp")), -1);
    EXPECT_EQ(s->GetAtributIndex(QString()), -1);
    EXPECT_EQ(s->GetAtribut(3), QStringLiteral("5"));
    EXPECT_EQ(s->GetAtribut(-1), QStringLiteral("0"));
    EXPECT_EQ(s->GetAtribut(4), QStringLiteral("0"));
    s->DeleteAtributy();
    EXPECT_TRUE(s->EntityAtributes.empty());
}

namespace {

struct RingCase {
    const char* name;
    std::vector<std::vector<std::pair<double, double>>> parts;
    double area;
    bool otocenie;
};

const RingCase kRings[] = {
    {"counter-clockwise closed square", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}, 1.0, false},
    {"clockwise closed square", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}, 1.0, true},
    // The first part ends next to the origin, so its missing closing segment changes nothing.
    {"open first ring", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 1.0, false},
    // A later part that does not repeat its first point contributes its open chain only (6, where
    // the closed ring would give 1).
    {"open second ring",
     {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{10, 10}, {11, 10}, {11, 11}, {10, 11}}},
     7.0,
     false},
    {"a point above 1e30 drops its pairs", {{{0, 0}, {2, 0}, {2e30, 5}, {2, 2}, {0, 2}, {0, 0}}}, 2.0, false},
    {"degenerate", {{{0, 0}}}, 0.0, false},
};

} // namespace

TEST(AreaZEQ, OrientationClosedAndOpenRingsAndInvalidPoints) {
    for (const RingCase& c : kRings) {
        SCOPED_TRACE(c.name);
        auto s = freeShape();
        for (const auto& part : c.parts) {
            s->AddPart();
            for (const auto& p : part)
                s->AddPoint(TGIS_Point{p.first, p.second});
        }
        bool otocenie = !c.otocenie;
        EXPECT_DOUBLE_EQ(s->AreaZEQ(otocenie), c.area);
        EXPECT_EQ(otocenie, c.otocenie);
    }
}

TEST(ShapeCopy, CopyHasNoUidTheSourcesLayerAndNoFreeAttributes) {
    TGIS_LayerVector layer;
    TGIS_Shape* src = addShape(layer, TGIS_ShapeType::Polygon, {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
    src->AddAtribut(QStringLiteral("DRP"), QString(), QStringLiteral("7"));
    src->setHidden(true);
    auto copy = TGIS_Shape::Create(*src);
    EXPECT_EQ(copy->Uid(), -1);
    EXPECT_EQ(copy->Layer(), &layer);
    EXPECT_TRUE(copy->EntityAtributes.empty());
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->ShapeType(), TGIS_ShapeType::Polygon);
    EXPECT_DOUBLE_EQ(copy->Area(), 4.0);
    EXPECT_NE(dynamic_cast<TGIS_ShapePolygon*>(copy.get()), nullptr);
}

TEST(ShapeGeometry, InsertPointAreaWithHolesAndLength) {
    TGIS_LayerVector layer;
    // Outer 10x10, hole 2x2 inside it, island 1x1 inside the hole, and a separate ring 3x3.
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Polygon,
                             {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                              {{4, 4}, {4, 6}, {6, 6}, {6, 4}},
                              {{4.5, 4.5}, {5.5, 4.5}, {5.5, 5.5}, {4.5, 5.5}},
                              {{20, 20}, {23, 20}, {23, 23}, {20, 23}}});
    EXPECT_DOUBLE_EQ(s->Area(), 100.0 - 4.0 + 1.0 + 9.0);
    TGIS_Shape* line = addShape(layer, TGIS_ShapeType::Arc, {{{0, 0}, {3, 4}}});
    line->insertPointZEQ(0, 1, TGIS_Point{3, 0});
    EXPECT_EQ(line->GetPartSize(0), 3);
    EXPECT_DOUBLE_EQ(line->GetPoint(0, 1).X, 3.0);
    EXPECT_DOUBLE_EQ(line->Length(), 7.0);
    EXPECT_DOUBLE_EQ(line->Area(), 0.0);
    EXPECT_THROW(line->insertPointZEQ(3, 0, TGIS_Point{}), EGIS_Exception);
}

// The area is kept between calls: every geometry edit must give the new one.
TEST(ShapeGeometry, AreaFollowsEveryEdit) {
    TGIS_LayerVector layer;
    TGIS_LayerVector other;
    TGIS_Shape* big = addShape(other, TGIS_ShapeType::Polygon, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
    struct Edit {
        const char* name;
        std::function<void(TGIS_Shape&)> apply;
        double area;
    };
    const Edit edits[] = {
        {"add point",
         [](TGIS_Shape& s) {
             s.AddPoint(TGIS_Point{4, 0});
         },
         16.0},
        {"insert point",
         [](TGIS_Shape& s) {
             s.insertPointZEQ(0, 3, TGIS_Point{6, 2});
         },
         20.0},
        {"copy geometry", [&](TGIS_Shape& s) { s.CopyGeometry(*big); }, 100.0},
        {"hole as a new part",
         [](TGIS_Shape& s) {
             s.AddPart();
             for (auto p : {TGIS_Point{2, 2}, TGIS_Point{2, 4}, TGIS_Point{4, 4}, TGIS_Point{4, 2}})
                 s.AddPoint(p);
         },
         96.0},
        {"reset", [](TGIS_Shape& s) { s.Reset(); }, 0.0},
    };
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Polygon, {{{0, 0}, {0, 4}, {4, 4}}});
    EXPECT_DOUBLE_EQ(s->Area(), 8.0);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        e.apply(*s);
        EXPECT_DOUBLE_EQ(s->Area(), e.area);
    }
}

namespace {

// The two shapes have the same parts, points (X, Y, Z and M), extent and area.
void expectSameGeometry(const TGIS_Shape& all, const TGIS_Shape& one) {
    ASSERT_EQ(all.GetNumParts(), one.GetNumParts());
    for (int32_t k = 0; k < one.GetNumParts(); ++k) {
        ASSERT_EQ(all.GetPartSize(k), one.GetPartSize(k));
        for (int32_t i = 0; i < one.GetPartSize(k); ++i) {
            const TGIS_Point3D a = all.GetPoint3D(k, i), b = one.GetPoint3D(k, i);
            EXPECT_TRUE(a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.M == b.M) << k << " " << i;
        }
    }
    const TGIS_Extent ea = all.Extent(), eb = one.Extent();
    EXPECT_TRUE(ea.XMin == eb.XMin && ea.YMin == eb.YMin && ea.XMax == eb.XMax && ea.YMax == eb.YMax);
    EXPECT_EQ(all.Area(), one.Area());
}

} // namespace

// Points added at once give the shape that adding them one by one gives: into a shape without
// parts, after a part's points, none at all, in every kind of shape.
TEST(AddPoints3D, SameAsAddingOneByOne) {
    const std::vector<TGIS_Point3D> points = {{1, 2, 3, 4}, {5, 6, 7, 8}, {-1, -2, 0, 0}, {1, 2, 3, 4}};
    struct Case {
        const char* name;
        TGIS_ShapeType type;
        bool partFirst;
        size_t before; // points added one by one first
        size_t count;
    };
    const Case cases[] = {{"no part yet", TGIS_ShapeType::Polygon, false, 0, 4},
                          {"new part", TGIS_ShapeType::Polygon, true, 0, 4},
                          {"after points", TGIS_ShapeType::Arc, true, 2, 2},
                          {"nothing", TGIS_ShapeType::Arc, false, 0, 0},
                          {"nothing after a part", TGIS_ShapeType::MultiPoint, true, 1, 0},
                          {"point", TGIS_ShapeType::Point, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_LayerVector layer;
        TGIS_Shape* one = layer.CreateShape(c.type);
        TGIS_Shape* all = layer.CreateShape(c.type);
        for (TGIS_Shape* s : {one, all}) {
            if (c.partFirst)
                s->AddPart();
            for (size_t i = 0; i < c.before; ++i)
                s->AddPoint3D(points[i]);
        }
        for (size_t i = 0; i < c.count; ++i)
            one->AddPoint3D(points[c.before + i]);
        (void)all->Extent(); // measures kept from before must not survive the addition
        (void)all->Area();
        layer.FIsModified = false;
        all->AddPoints3D(points.data() + c.before, c.count);
        EXPECT_EQ(layer.FIsModified, c.count > 0);
        expectSameGeometry(*all, *one);
    }
}

// A part made with its points at once is the part AddPart and AddPoints3D make: as the first or a
// later part, empty, inside an editing bracket or not (measures and the layer's extent follow).
TEST(AddPartPoints3D, SameAsAddPartAndAddPoints3D) {
    const std::vector<TGIS_Point3D> points = {{1, 2, 3, 4}, {5, 6, 7, 8}, {-1, -2, 0, 0}, {1, 2, 3, 4}};
    struct Case {
        const char* name;
        TGIS_ShapeType type;
        size_t before; // points of a part made before
        size_t count;
        bool locked;
    };
    const Case cases[] = {{"first part", TGIS_ShapeType::Polygon, 0, 4, false},
                          {"second part", TGIS_ShapeType::Polygon, 3, 4, false},
                          {"in a bracket", TGIS_ShapeType::Polygon, 3, 3, true},
                          {"empty part", TGIS_ShapeType::Arc, 2, 0, false},
                          {"point", TGIS_ShapeType::Point, 0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_LayerVector layer;
        TGIS_Shape* two = layer.CreateShape(c.type);
        TGIS_Shape* once = layer.CreateShape(c.type);
        for (TGIS_Shape* s : {two, once})
            if (c.before > 0)
                s->AddPartPoints3D(points.data() + 4 - c.before, c.before);
        (void)once->Extent(); // measures kept from before must not survive the addition
        (void)once->Area();
        (void)layer.Extent();
        if (c.locked)
            once->Lock(TGIS_Lock::Projection);
        layer.FIsModified = false;
        once->AddPartPoints3D(points.data(), c.count);
        if (c.locked)
            once->Unlock();
        EXPECT_TRUE(layer.FIsModified);
        const TGIS_Extent e = layer.Extent(), want = GisMaxExtent(once->Extent(), two->Extent());
        EXPECT_TRUE(e.XMin == want.XMin && e.YMin == want.YMin && e.XMax == want.XMax && e.YMax == want.YMax);
        two->AddPart();
        two->AddPoints3D(points.data(), c.count);
        expectSameGeometry(*once, *two);
    }
}

// Lists that share one block until one of them changes: random edits of several lists, each
// checked against a plain vector after every step; a change of one list never shows in another.
TEST(AtributList, SharedListsChangeAloneAgainstPlainVectors) {
    std::mt19937 rng(7);
    // Names that repeat, as an object kind's do; null, empty, Latin-1, wide and long texts; -0 and
    // 0 sums; every number now and then 0.
    const auto atribut = [&](int n) {
        TVastorAtribut a;
        a.NazovVGI = QStringLiteral("A%1").arg(n % 7);
        a.NazovGIS = n % 3 ? a.NazovVGI : QStringLiteral("G%1").arg(n % 4);
        const QString texts[] = {QString(), QStringLiteral(""), QString(n % 40 + 1, QChar('o')),
                                 QStringLiteral("\u010D%1").arg(n), QString(200 + n % 300, QChar(0xE1))};
        a.Obsah = texts[n % 5];
        a.ObsahI = n % 4 ? n * 100003 : 0; // n stays below 4000
        a.ObsahF = n % 6 == 0 ? -0.0 : n % 6 == 1 ? 0.0 : n * -0.25;
        a.Hladina = n % 5 ? n : 0;
        a.Vyber = n % 2;
        return a;
    };
    // Equal, and alike where == does not look: null texts and the sign of a 0 sum.
    const auto same = [](const TVastorAtribut& a, const TVastorAtribut& b) {
        return a == b && a.Obsah.isNull() == b.Obsah.isNull() && a.NazovGIS.isNull() == b.NazovGIS.isNull() &&
               std::signbit(a.ObsahF) == std::signbit(b.ObsahF);
    };
    TGIS_AtributList recent;
    TGIS_AtributList::NameTable names;
    std::vector<TGIS_AtributList> lists(5);
    std::vector<std::vector<TVastorAtribut>> want(5);
    for (int step = 0; step < 4000; ++step) {
        const size_t k = rng() % lists.size(), other = rng() % lists.size();
        TGIS_AtributList& l = lists[k];
        std::vector<TVastorAtribut>& w = want[k];
        switch (rng() % 10) {
        case 0:
        case 1:
            l.push_back(atribut(step));
            w.push_back(atribut(step));
            break;
        case 2:
            if (!w.empty()) { // one of its own, which the growth may move
                const size_t i = rng() % w.size();
                l.push_back(l[i]);
                w.push_back(w[i]);
            }
            break;
        case 3:
            if (!w.empty()) {
                const size_t i = rng() % w.size();
                TVastorAtribut a = l[i];
                a.Obsah = QStringLiteral("edited %1").arg(step);
                l.set(i, a);
                w[i] = a;
            }
            break;
        case 4:
            if (w.size() > 1) {
                const size_t i = rng() % w.size(), j = rng() % w.size();
                l.swap(i, j);
                std::swap(w[i], w[j]);
            }
            break;
        case 5: // a copy, sharing the block
            l = lists[other];
            w = want[other];
            EXPECT_TRUE(l.empty() || l.sharesWith(lists[other]));
            break;
        case 6:
            if (rng() % 4 == 0) {
                l.clear();
                w.clear();
            }
            break;
        case 7: {
            std::vector<TVastorAtribut> from(rng() % 4, atribut(step));
            l.assign(from.begin(), from.end());
            w = from;
            break;
        }
        case 8: { // as a reader gives an object's shapes their list: shared when the same
            std::vector<TVastorAtribut> from;
            const bool again = rng() % 2 && !recent.empty();
            if (again)
                from.assign(recent.begin(), recent.end());
            else
                for (size_t n = rng() % 4; n > 0; --n)
                    from.push_back(atribut(int(rng() % 100)));
            const TGIS_AtributList before = recent;
            l.assignShared(from.begin(), from.end(), recent, names);
            w = from;
            EXPECT_TRUE(from.empty() || l.sharesWith(recent));
            // An empty list leaves the recent one for the next, whose names it may share.
            EXPECT_EQ(recent.sharesWith(before), again || (from.empty() && !before.empty()))
                << "step " << step;
            break;
        }
        default: { // moved away and back
            TGIS_AtributList moved = std::move(l);
            l = std::move(moved);
            break;
        }
        }
        for (size_t n = 0; n < lists.size(); ++n) {
            ASSERT_EQ(lists[n].size(), want[n].size()) << "step " << step << " list " << n;
            ASSERT_TRUE(std::equal(lists[n].begin(), lists[n].end(), want[n].begin(), same))
                << "step " << step;
        }
    }
}

// A reader's next object shares the list of the one before only when every part of every
// attribute is the same: a table of one-part differences, each read back as given.
TEST(AtributList, ShareOnlyWhatIsTheSameInEveryPart) {
    const TVastorAtribut base{
        QStringLiteral("PARCIS"), QStringLiteral("PARCIS"), QStringLiteral("12/3"), 7, 1.5, 2, true};
    struct Case {
        const char* what;
        std::function<void(std::vector<TVastorAtribut>&)> change;
    };
    const Case cases[] = {
        {"nothing", [](auto&) {}},
        {"the VGI name", [](auto& v) { v[1].NazovVGI = QStringLiteral("PARCIX"); }},
        {"the GIS name", [](auto& v) { v[1].NazovGIS = QStringLiteral("CISLO"); }},
        {"a text one longer", [](auto& v) { v[1].Obsah += QLatin1Char('4'); }},
        {"a text one shorter", [](auto& v) { v[1].Obsah.chop(1); }},
        {"a wide character", [](auto& v) { v[1].Obsah[0] = QChar(0x10D); }},
        {"an empty text for a null one", [](auto& v) { v[0].Obsah = QStringLiteral(""); }},
        {"the number", [](auto& v) { v[1].ObsahI = 8; }},
        {"the sum", [](auto& v) { v[1].ObsahF = 2.5; }},
        {"the sum's sign of 0", [](auto& v) { v[0].ObsahF = -0.0; }},
        {"the level", [](auto& v) { v[1].Hladina = 0; }},
        {"the choice", [](auto& v) { v[1].Vyber = false; }},
        {"one fewer", [](auto& v) { v.pop_back(); }},
        {"one more", [&](auto& v) { v.push_back(base); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TVastorAtribut> first{
            TVastorAtribut{QStringLiteral("ZNACKA"), QStringLiteral("ZNACKA"), QString(), 0, 0.0, 0, false},
            base};
        TGIS_AtributList recent, a, b;
        TGIS_AtributList::NameTable names;
        a.assignShared(first.begin(), first.end(), recent, names);
        std::vector<TVastorAtribut> next = first;
        c.change(next);
        b.assignShared(next.begin(), next.end(), recent, names);
        EXPECT_EQ(a.sharesWith(b), std::string(c.what) == "nothing");
        ASSERT_EQ(b.size(), next.size());
        for (size_t i = 0; i < next.size(); ++i) {
            const TVastorAtribut got = b[i];
            EXPECT_TRUE(got == next[i] && got.Obsah.isNull() == next[i].Obsah.isNull() &&
                        std::signbit(got.ObsahF) == std::signbit(next[i].ObsahF))
                << i;
        }
        EXPECT_EQ(a[0].Obsah.isNull(), true);
    }
    // An object without attributes between two of the same list leaves them one list.
    const std::vector<TVastorAtribut> one{base}, none;
    TGIS_AtributList recent, a, between, b;
    TGIS_AtributList::NameTable names;
    a.assignShared(one.begin(), one.end(), recent, names);
    between.assignShared(none.begin(), none.end(), recent, names);
    b.assignShared(one.begin(), one.end(), recent, names);
    EXPECT_TRUE(between.empty());
    EXPECT_TRUE(a.sharesWith(b));
}

// Lists made through one name table share a names object exactly when their names are the same,
// in the same order and of the same null-ness, whatever lists came between them.
TEST(AtributList, ListsOfTheSameNamesShareOneNamesObject) {
    const auto atribut = [](const char* vgi, const QString& gis, int value) {
        return TVastorAtribut{QString::fromLatin1(vgi), gis, QString::number(value), value, 0.0, 0, false};
    };
    const QString parcis = QStringLiteral("PARCIS"), druh = QStringLiteral("DRUH");
    struct Names {
        const char* what;
        std::vector<std::pair<const char*, QString>> names;
    };
    const Names kinds[] = {
        {"one", {{"PARCIS", parcis}}},
        {"two", {{"PARCIS", parcis}, {"DRUH", druh}}},
        {"three", {{"PARCIS", parcis}, {"DRUH", druh}, {"VLA", QStringLiteral("VLA")}}},
        {"another GIS name", {{"PARCIS", parcis}, {"DRUH", QStringLiteral("DRUHPOZ")}}},
        {"another VGI name", {{"PARCIS", parcis}, {"DRUX", druh}}},
        {"the other order", {{"DRUH", druh}, {"PARCIS", parcis}}},
        {"a null GIS name", {{"PARCIS", QString()}}},
        {"an empty GIS name", {{"PARCIS", QStringLiteral("")}}},
    };
    const size_t order[] = {0, 1, 0, 2, 1, 3, 4, 5, 6, 7, 0, 2, 6, 3, 7, 1, 5, 4};
    TGIS_AtributList recent;
    TGIS_AtributList::NameTable table;
    std::vector<TGIS_AtributList> lists;
    for (size_t step = 0; step < std::size(order); ++step) {
        std::vector<TVastorAtribut> items;
        for (const auto& [vgi, gis] : kinds[order[step]].names)
            items.push_back(atribut(vgi, gis, int(step))); // values of their own: no list is shared
        TGIS_AtributList& l = lists.emplace_back();
        l.assignShared(items.begin(), items.end(), recent, table);
        ASSERT_EQ(l.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const TVastorAtribut got = l[i];
            EXPECT_TRUE(got == items[i] && got.NazovGIS.isNull() == items[i].NazovGIS.isNull()) << step;
        }
    }
    for (size_t i = 0; i < lists.size(); ++i)
        for (size_t j = 0; j < lists.size(); ++j) {
            SCOPED_TRACE(std::string(kinds[order[i]].what) + " / " + kinds[order[j]].what);
            EXPECT_EQ(lists[i].sharesNamesWith(lists[j]), order[i] == order[j]);
            EXPECT_EQ(lists[i].sharesWith(lists[j]), i == j);
        }
    EXPECT_EQ(table.size(), std::size(kinds));
}
