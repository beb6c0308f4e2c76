// The shapes of a layer keep their data in the layer's columns: edits through the public calls
// leave every other shape as it was, copies share what they may and part when one of them
// changes, and a copy made outside a layer outlives that layer without reading from it.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kName = QStringLiteral("NAZOV");
const QString kNumber = QStringLiteral("CISLO");

struct Layer {
    TGIS_LayerVector layer;
    Layer() {
        layer.AddField(kName, TGIS_FieldType::String, 20, 0);
        layer.AddField(kNumber, TGIS_FieldType::Number, 10, 0);
        // Three squares side by side, uids 1 to 3, each with its name, number and one attribute.
        for (int i = 0; i < 3; ++i) {
            TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Polygon);
            const double x = 20.0 * i;
            const TGIS_Point3D ring[] = {
                {x, 0, 0, 0}, {x + 10, 0, 0, 0}, {x + 10, 10, 0, 0}, {x, 10, 0, 0}, {x, 0, 0, 0}};
            s->AddPartPoints3D(ring, 5);
            s->SetField(kName, TGIS_Variant(QStringLiteral("parcela %1").arg(i + 1)));
            s->SetField(kNumber, TGIS_Variant(int64_t(100 * (i + 1))));
            s->AddAtribut(QStringLiteral("PARCIS"), QString(), QString::number(i + 1));
        }
    }
    TGIS_Shape& at(int uid) { return *layer.GetShape(uid); }
};

// What a shape shows through the public calls.
struct Seen {
    int parts;
    int points;
    double area;
    QString name;
    int64_t number;
    QString parcis;
    bool deleted;
};

Seen seen(const TGIS_Shape& s) {
    return {s.GetNumParts(),
            s.GetNumPoints(),
            s.Area(),
            s.GetField(kName).toString(),
            s.GetField(kNumber).isNull() ? -1 : s.GetField(kNumber).toInt64(),
            s.GetAtribut(QStringLiteral("PARCIS")),
            s.IsDeleted()};
}

void expectSeen(const TGIS_Shape& s, const Seen& w) {
    const Seen g = seen(s);
    EXPECT_EQ(g.parts, w.parts);
    EXPECT_EQ(g.points, w.points);
    EXPECT_DOUBLE_EQ(g.area, w.area);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.number, w.number);
    EXPECT_EQ(g.parcis, w.parcis);
    EXPECT_EQ(g.deleted, w.deleted);
}

} // namespace

TEST(ShapeStorage, EachEditChangesItsShapeAndNoOther) {
    struct Case {
        const char* what;
        std::function<void(Layer&)> edit;
        Seen middle; // what shape 2 shows afterwards; shapes 1 and 3 stay as they were
    };
    const Case cases[] = {
        {"points added to a shape that is not the last",
         [](Layer& l) {
             TGIS_Shape& s = l.at(2);
             const TGIS_Point3D hole[] = {
                 {23, 3, 0, 0}, {23, 7, 0, 0}, {27, 7, 0, 0}, {27, 3, 0, 0}, {23, 3, 0, 0}};
             s.AddPartPoints3D(hole, 5);
             s.AddPoint3D(TGIS_Point3D{23, 3, 0, 0}); // one more point in the hole: the same ring
         },
         {2, 11, 84, QStringLiteral("parcela 2"), 200, QStringLiteral("2"), false}},
        {"a part removed (the shape built again without it)",
         [](Layer& l) {
             TGIS_Shape& s = l.at(2);
             const TGIS_Point3D hole[] = {
                 {23, 3, 0, 0}, {23, 7, 0, 0}, {27, 7, 0, 0}, {27, 3, 0, 0}, {23, 3, 0, 0}};
             s.AddPartPoints3D(hole, 5);
             const std::vector<std::vector<TGIS_Point3D>> parts = s.Parts().toVectors();
             s.Reset();
             s.AddPartPoints3D(parts[0].data(), parts[0].size());
         },
         {1, 5, 100, QStringLiteral("parcela 2"), 200, QStringLiteral("2"), false}},
        {"the shape deleted",
         [](Layer& l) { l.layer.Delete(2); },
         {1, 5, 100, QStringLiteral("parcela 2"), 200, QStringLiteral("2"), true}},
        {"a field changed from text to number",
         [](Layer& l) {
             l.at(2).SetField(kName, TGIS_Variant(int64_t(7)));               // a number into a text field
             l.at(2).SetField(kNumber, TGIS_Variant(QStringLiteral(" 12 "))); // a text into a number field
         },
         {1, 5, 100, QStringLiteral("7"), 12, QStringLiteral("2"), false}},
        {"a value made null and a large one after small ones",
         [](Layer& l) {
             l.at(2).SetField(kName, TGIS_Variant::Null());
             l.at(2).SetField(kNumber, TGIS_Variant(int64_t(9000000000)));
         },
         {1, 5, 100, QString(), 9000000000, QStringLiteral("2"), false}},
        {"a free attribute changed",
         [](Layer& l) { l.at(2).AddAtribut(QStringLiteral("PARCIS"), QString(), QStringLiteral("2/1")); },
         {1, 5, 100, QStringLiteral("parcela 2"), 200, QStringLiteral("2/1"), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l;
        c.edit(l);
        expectSeen(l.at(1), {1, 5, 100, QStringLiteral("parcela 1"), 100, QStringLiteral("1"), false});
        expectSeen(l.at(2), c.middle);
        expectSeen(l.at(3), {1, 5, 100, QStringLiteral("parcela 3"), 300, QStringLiteral("3"), false});
        EXPECT_EQ(l.layer.Items(), c.middle.deleted ? 2 : 3);
        EXPECT_EQ(l.layer.Loop().size(), size_t(l.layer.Items()));
        EXPECT_EQ(l.at(3).Uid(), 3);
        EXPECT_DOUBLE_EQ(l.layer.Extent().XMax, 50);
    }
}

TEST(ShapeStorage, AFieldAddedLaterReadsAsNullForTheShapesBefore) {
    Layer l;
    l.layer.AddField(QStringLiteral("NOVE"), TGIS_FieldType::Float, 10, 2);
    EXPECT_TRUE(l.at(1).GetField(QStringLiteral("NOVE")).isNull());
    l.at(3).SetField(QStringLiteral("NOVE"), TGIS_Variant(2.5));
    EXPECT_EQ(l.at(3).GetField(QStringLiteral("NOVE")).toFloat(), 2.5);
    EXPECT_TRUE(l.at(2).GetField(QStringLiteral("NOVE")).isNull());
}

TEST(ShapeStorage, ACopyIntoAnotherLayerSharesAttributesAndParametersUntilOneChanges) {
    Layer l;
    l.at(2).Params().Labels.Height = 16;
    TGIS_LayerVector other;
    other.AddField(kNumber, TGIS_FieldType::Number, 10, 0);
    TGIS_Shape* copy = other.AddShape(l.at(2));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Uid(), 1);
    EXPECT_EQ(copy->Layer(), &other);
    EXPECT_EQ(copy->GetField(kNumber).toInt64(), 200);
    EXPECT_DOUBLE_EQ(copy->Area(), 100);
    EXPECT_TRUE(copy->EntityAtributes.sharesWith(l.at(2).EntityAtributes));
    EXPECT_EQ(copy->Params().Labels.Height, 16);

    copy->AddAtribut(QStringLiteral("PARCIS"), QString(), QStringLiteral("9"));
    copy->Params().Labels.Height = 3;
    copy->AddPoint3D(TGIS_Point3D{25, 5, 0, 0});
    EXPECT_EQ(copy->GetAtribut(QStringLiteral("PARCIS")), QStringLiteral("9"));
    expectSeen(l.at(2), {1, 5, 100, QStringLiteral("parcela 2"), 200, QStringLiteral("2"), false});
    EXPECT_EQ(l.at(2).Params().Labels.Height, 16);
    EXPECT_EQ(copy->GetNumPoints(), 6);
}

TEST(ShapeStorage, SettledParametersAreSharedOnlyWhenEqual) {
    TGIS_LayerVector layer;
    TGIS_Shape* a = layer.CreateShape(TGIS_ShapeType::Point);
    TGIS_Shape* b = layer.CreateShape(TGIS_ShapeType::Point);
    TGIS_Shape* c = layer.CreateShape(TGIS_ShapeType::Point);
    a->Params().Labels.Height = 16;
    b->Params().Labels.Height = 16;
    c->Params().Labels.Height = 20;
    a->settleParams();
    b->settleParams();
    c->settleParams();
    const auto sharedBy = [](const TGIS_Shape* x, const TGIS_Shape* y) {
        return &std::as_const(*x).Params() == &std::as_const(*y).Params();
    };
    EXPECT_TRUE(sharedBy(a, b));
    EXPECT_FALSE(sharedBy(a, c));
    EXPECT_EQ(b->Params().Labels.Height, 16);
    EXPECT_EQ(c->Params().Labels.Height, 20);
    // Styles in turn, as a read's texts and symbols come: each shares the first one of its style.
    TGIS_Shape* first[2] = {};
    for (int i = 0; i < 6; ++i) {
        TGIS_Shape* s = layer.CreateShape(TGIS_ShapeType::Point);
        s->Params().Labels.Height = 30 + i % 2;
        s->settleParams();
        if (!first[i % 2])
            first[i % 2] = s;
        EXPECT_TRUE(sharedBy(s, first[i % 2])) << i;
        EXPECT_EQ(std::as_const(*s).Params().Labels.Height, 30 + i % 2);
    }
    b->Params().Labels.Rotate = 1; // its own copy: a keeps its parameters
    EXPECT_FALSE(sharedBy(a, b));
    EXPECT_EQ(std::as_const(*a).Params().Labels.Rotate, 0);
    EXPECT_EQ(std::as_const(*b).Params().Labels.Rotate, 1);
}

TEST(ShapeStorage, ACopyOutsideTheLayerOutlivesItWithoutALayer) {
    std::unique_ptr<TGIS_Shape> cut;
    std::unique_ptr<TGIS_Shape> plain;
    {
        Layer l;
        cut = l.at(2).GetIntersection(TGIS_Extent{15, -5, 25, 15}); // the left half of square 2
        plain = TGIS_Shape::Create(l.at(3));
        ASSERT_TRUE(cut && plain);
        EXPECT_EQ(cut->Layer(), &l.layer);
        EXPECT_EQ(cut->GetField(kNumber).toInt64(), 200);
        EXPECT_EQ(plain->Layer(), &l.layer);
        EXPECT_TRUE(plain->GetField(kNumber).isNull()); // no values of its own
        // Values of its own (uid -1, no row of the layer's), kept by a cut of it in turn.
        plain->SetField(kNumber, TGIS_Variant(int64_t(7)));
        EXPECT_EQ(plain->GetField(kNumber).toInt64(), 7);
        EXPECT_EQ(l.at(3).GetField(kNumber).toInt64(), 300);
        const std::unique_ptr<TGIS_Shape> cutOfPlain = plain->GetIntersection(TGIS_Extent{35, -5, 45, 15});
        ASSERT_TRUE(cutOfPlain);
        EXPECT_EQ(cutOfPlain->GetField(kNumber).toInt64(), 7);
        EXPECT_EQ(cutOfPlain->Uid(), -1);
    }
    // The layer has ended: the copies keep their geometry, and reading their values is refused.
    for (TGIS_Shape* s : {cut.get(), plain.get()}) {
        EXPECT_EQ(s->Layer(), nullptr);
        EXPECT_THROW(s->GetField(kNumber), EGIS_Exception);
        EXPECT_THROW(s->SetField(kNumber, TGIS_Variant(int64_t(1))), EGIS_Exception);
    }
    EXPECT_DOUBLE_EQ(cut->Area(), 50);
    EXPECT_DOUBLE_EQ(plain->Area(), 100);
    EXPECT_EQ(cut->Uid(), 2);
}
