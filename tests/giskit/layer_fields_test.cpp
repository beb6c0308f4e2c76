// The 22 P_ fields of every vector layer and the predefined field names.
#include "giskit/gis_predefined.h"
#include "giskit_test_util.h"
#include "p_fields.h"

#include <gtest/gtest.h>
#include <memory>

TEST(PFields, EveryNewVectorLayerCarriesThe22FieldsInOrder) {
    TGIS_LayerVector plain;
    expectPFields(plain);
}

TEST(PFields, GetFieldExFindsALowerCaseName) {
    TGIS_LayerVector layer;
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Point, {{{1, 2}}});
    s->SetField(QStringLiteral("P_KU"), TGIS_Variant(803));
    EXPECT_EQ(s->GetFieldEx(QStringLiteral("p_ku")).toInt32(), 803);
    EXPECT_EQ(s->GetField(QStringLiteral("P_Ku")).toInt32(), 803);
    // Computed fields and the missing-field value.
    EXPECT_EQ(s->GetField(QStringLiteral("GIS_UID")).toInt32(), s->Uid());
    EXPECT_TRUE(s->GetField(QStringLiteral("NOSUCH")).isUnassigned());
    EXPECT_EQ(s->GetField(QStringLiteral("ORIG_ID")).toInt32(), s->Uid());
    // A shape without a layer cannot be asked.
    auto loose = TGIS_Shape::CreateOfType(TGIS_ShapeType::Point);
    EXPECT_THROW(loose->GetFieldEx(QStringLiteral("P_KU")), EGIS_Exception);
}

TEST(PFields, PredefinedNameListHasFiftyNamesWithThePNamesAfterGisLength) {
    const QStringList& l = GisPredefinedFieldList();
    ASSERT_EQ(l.size(), 50);
    EXPECT_EQ(l.mid(0, 5), (QStringList{"GIS_UID", "GIS_SELECTED", "GIS_AREA", "GIS_LENGTH", "P_KU"}));
    EXPECT_EQ(l[25], QStringLiteral("P_Q"));
    EXPECT_EQ(l[26], QStringLiteral("GIS_COORD_Z"));
    EXPECT_EQ(l.last(), QStringLiteral("GIS_VIEWER_LEVEL"));
    EXPECT_EQ(GisPredefinedFieldNames(), l.join(QStringLiteral("\r\n")));
    // The look-up's substring rule.
    for (const char* n : {"p_ku", "KU", "AREA", "P_P", "gis_uid"})
        EXPECT_TRUE(GisIsPredefinedFieldText(QString::fromLatin1(n))) << n;
    EXPECT_FALSE(GisIsPredefinedFieldText(QStringLiteral("POPIS")));
}

TEST(PFields, QueriesNamingPFieldsAreEvaluatedByTheKit) {
    EXPECT_TRUE(GisQueryNeedsKitEvaluation(QStringLiteral("P_HLADINA = 12")));
    EXPECT_TRUE(GisQueryNeedsKitEvaluation(QStringLiteral("x = 1 and db.y = 2")));
    EXPECT_FALSE(GisQueryNeedsKitEvaluation(QStringLiteral("NAZOV = 'P_KU'")));
    EXPECT_FALSE(GisQueryNeedsKitEvaluation(QStringLiteral("POPIS = 12")));
}

TEST(PFields, LegendListStartsWithThePredefinedNamesThenTheLayersFields) {
    TGIS_LayerVector layer;
    layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 20, 0);
    layer.AddField(QStringLiteral("SKRYTE"), TGIS_FieldType::String, 20, 0);
    layer.FieldInfo(layer.FindField(QStringLiteral("SKRYTE"))).Hidden = true;
    const QStringList l = GisLegendFieldNames(layer);
    EXPECT_EQ(l.mid(0, 5), (QStringList{"GIS_UID", "GIS_SELECTED", "GIS_AREA", "GIS_LENGTH", "P_KU"}));
    EXPECT_EQ(l.count(QStringLiteral("P_KU")), 2);
    EXPECT_EQ(l.last(), QStringLiteral("POPIS"));
    EXPECT_FALSE(l.contains(QStringLiteral("SKRYTE")));
}

TEST(PFields, FieldSetterConvertsToTheFieldsKind) {
    TGIS_LayerVector layer;
    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Point, {{{0, 0}}});
    s->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(QStringLiteral("0.0")));
    EXPECT_EQ(s->GetField(QStringLiteral("P_ANGLE")).kind(), TGIS_Variant::Kind::Float);
    s->SetField(QStringLiteral("P_Q"), TGIS_Variant(QString()));
    EXPECT_TRUE(s->GetField(QStringLiteral("P_Q")).isNull());
    EXPECT_EQ(s->GetField(QStringLiteral("P_Q")).toInt32(), 0);
    s->SetField(QStringLiteral("P_AREA"),
                TGIS_Variant(int64_t(7))); // a field with decimals keeps a number with decimals
    EXPECT_EQ(s->GetField(QStringLiteral("P_AREA")).kind(), TGIS_Variant::Kind::Float);
    EXPECT_EQ(s->GetField(QStringLiteral("P_AREA")).toFloat(), 7.0);
    s->SetField(QStringLiteral("P_KU"), TGIS_Variant(2.5)); // ties to even
    EXPECT_EQ(s->GetField(QStringLiteral("P_KU")).toInt64(), 2);
    s->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(QStringLiteral("85123400012")));
    EXPECT_EQ(s->GetField(QStringLiteral("P_CISLO")).toInt64(), 85123400012LL);
    s->SetField(QStringLiteral("P_P1"), TGIS_Variant(true));
    EXPECT_EQ(s->GetField(QStringLiteral("P_P1")).toString(), QStringLiteral("1"));
    EXPECT_THROW(s->SetField(QStringLiteral("P_KU"), TGIS_Variant(QStringLiteral("abc"))), EGIS_Exception);
    EXPECT_THROW(s->SetField(QStringLiteral("NOSUCH"), TGIS_Variant(1)), EGIS_Exception);
}

// The indexed field look-up: case-insensitive also beyond ASCII, deleted fields gone, a name
// added again after its deletion found at its new place.
TEST(FieldLookup, NamesWithoutRegardToCaseDeletionAndReAdding) {
    TGIS_LayerVector layer;
    layer.AddField(QStringLiteral("Výmera"), TGIS_FieldType::Float, 12, 2);
    layer.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 20, 0);
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {{"P_KU", 0},   {"p_ku", 0},    {"P_q", 21}, {"VÝMERA", 22}, {"výmera", 22},
                          {"popis", 23}, {"POPIS ", -1}, {"P_K", -1}, {"", -1},       {"VYMERA", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layer.FindField(QString::fromUtf8(c.name)), c.index);
    }
    EXPECT_THROW(layer.AddField(QStringLiteral("popis"), TGIS_FieldType::String, 5, 0), EGIS_Exception);
    layer.DeleteField(QStringLiteral("Popis"));
    EXPECT_EQ(layer.FindField(QStringLiteral("POPIS")), -1);
    layer.AddField(QStringLiteral("popis"), TGIS_FieldType::Number, 5, 0);
    EXPECT_EQ(layer.FindField(QStringLiteral("POPIS")), 24);

    TGIS_Shape* s = addShape(layer, TGIS_ShapeType::Point, {{{1, 2}}});
    s->SetField(QStringLiteral("VÝMERA"), TGIS_Variant(12.5));
    EXPECT_DOUBLE_EQ(s->GetField(QStringLiteral("výmera")).toFloat(), 12.5);
    EXPECT_TRUE(s->GetField(QStringLiteral("nic")).isUnassigned());
    EXPECT_EQ(s->GetField(QStringLiteral("gis_uid")).toInt64(), s->Uid());
    EXPECT_EQ(s->GetField(QStringLiteral("orig_id")).toInt64(), s->Uid());
}

// The field names' equality gives Qt's case-insensitive comparison: ASCII pairs that differ by the
// case bit without being letters, and non-ASCII letters that fold to ASCII ones.
TEST(FieldLookup, NameEqualityIsQtsCaseInsensitiveComparison) {
    const char16_t* const names[] = {
        u"",       u"A",      u"a",   u"[",        u"{",   u"@",   u"`",      u"^",  u"~",      u"P_KU",
        u"p_ku",   u"P_KV",   u"P_K", u"POPIS ",   u"K",   u"k",   u"\u212A", u"S",  u"\u017F", u"Výmera",
        u"VÝMERA", u"VYMERA", u"1_2", u"1\u007F2", u"ÄBC", u"äbc", u"\u00DF", u"ss", u"Z",      u"z"};
    const GisFieldNameEqual equal;
    for (const char16_t* a : names)
        for (const char16_t* b : names) {
            const QStringView x(a), y(b);
            SCOPED_TRACE((x.toString() + QLatin1String(" / ") + y.toString()).toStdString());
            EXPECT_EQ(equal(x, y), x.compare(y, Qt::CaseInsensitive) == 0);
        }
}

// The computed names' prefix test gives Qt's case-insensitive startsWith("GIS_").
TEST(FieldLookup, ComputedPrefixIsQtsCaseInsensitiveStartsWith) {
    const char16_t* const names[] = {
        u"",          u"GIS",       u"GIS_", u"gis_uid", u"GiS_AREA", u"GIS-", u"GIS_\u00E1", u"\u01E6IS_",
        u"G\u0130S_", u"GI\u017F_", u"gjs_", u"FIS_",    u"P_GIS_",   u"gis",  u"Gis_",       u"gIs"};
    for (const char16_t* n : names) {
        const QString name = QString::fromUtf16(n);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(gisStartsWithGisPrefix(name), name.startsWith(QLatin1String("GIS_"), Qt::CaseInsensitive));
    }
}

// One literal asked for before and after its field is added and deleted: the look-up follows.
TEST(FieldLookup, ALiteralNameFollowsAddingAndDeleting) {
    TGIS_LayerVector layer;
    static const QString name = QStringLiteral("NOVE_POLE");
    EXPECT_EQ(layer.FindField(name), -1);
    layer.AddField(QStringLiteral("nove_pole"), TGIS_FieldType::String, 10, 0);
    EXPECT_EQ(layer.FindField(name), 22);
    layer.DeleteField(QStringLiteral("Nove_Pole"));
    EXPECT_EQ(layer.FindField(name), -1);
    EXPECT_EQ(layer.FindField(name.left(4)), -1); // a shorter text at another place
}

// Names built at run time, asked for again and again while fields come and go, several of them
// in turn and some longer than the look-up keeps: each answer is the one of the index.
TEST(FieldLookup, RepeatedNamesFollowAddingAndDeleting) {
    TGIS_LayerVector layer;
    const QStringList names = {
        QStringLiteral("PARCIS"),      QStringLiteral("parcis"), QStringLiteral("DRP"),
        QStringLiteral("PKK"),         QStringLiteral("P_KU"),   QStringLiteral("P_K"),
        QString(25, QLatin1Char('B')), QStringLiteral("POPIS"),  QString(24, QLatin1Char('A'))};
    // Each name twice in a row, then all of them in turn (more than the look-up keeps), the walks
    // forth and back: the last names of one check are the first of the next, so a kept answer is
    // asked for again after the fields changed.
    const auto expectAll = [&](const char* when) {
        for (int round = 0; round < 6; ++round)
            for (qsizetype j = 0; j < names.size(); ++j) {
                const QString& n = names[round % 2 == 0 ? j : names.size() - 1 - j];
                SCOPED_TRACE(std::string(when) + " " + n.toStdString());
                const QString copy(n.constData(), n.size()); // a new string of the same text
                int expected = -1;
                for (int i = 0; i < layer.Fields(); ++i)
                    if (!layer.FieldInfo(i).Deleted &&
                        layer.FieldInfo(i).NewName.compare(n, Qt::CaseInsensitive) == 0)
                        expected = i;
                EXPECT_EQ(layer.FindField(copy), expected);
                if (round < 3) {
                    EXPECT_EQ(layer.FindField(QString(n.constData(), n.size())), expected);
                }
            }
    };
    expectAll("at first");
    layer.AddField(QStringLiteral("Parcis"), TGIS_FieldType::String, 10, 0);
    layer.AddField(QString(24, QLatin1Char('a')), TGIS_FieldType::String, 10, 0);
    layer.AddField(QString(25, QLatin1Char('b')), TGIS_FieldType::String, 10, 0);
    expectAll("added");
    layer.DeleteField(QStringLiteral("PARCIS"));
    expectAll("deleted");
    layer.AddField(QStringLiteral("pArCiS"), TGIS_FieldType::Number, 5, 0);
    layer.AddField(QStringLiteral("DRP"), TGIS_FieldType::Number, 5, 0);
    expectAll("added again");
}

namespace {

// What a read or a store gave, as text, or "error".
template <class F> QString outcome(F f) {
    try {
        return f();
    } catch (const std::exception&) {
        return QStringLiteral("error");
    }
}

QString variantText(const TGIS_Variant& v) {
    if (v.isUnassigned())
        return QStringLiteral("unassigned");
    return QString::number(int(v.kind())) + QLatin1Char(':') + (v.isNull() ? QString() : v.toString());
}

// The typed SetFieldResolved calls under the names of a field writer's.
struct ResolvedCalls {
    TGIS_Shape& s;
    void flag(const QString& n, int i, bool v) { s.SetFieldResolvedBool(n, i, v); }
    void int64(const QString& n, int i, int64_t v) { s.SetFieldResolvedInt64(n, i, v); }
    void real(const QString& n, int i, double v) { s.SetFieldResolvedFloat(n, i, v); }
    void text(const QString& n, int i, const QString& v) { s.SetFieldResolvedString(n, i, v); }
};

// Stores v through the typed store of its kind; false for a kind without one.
template <class Stores> bool storeTyped(Stores&& w, const QString& name, int idx, const TGIS_Variant& v) {
    switch (v.kind()) {
    case TGIS_Variant::Kind::Boolean:
        w.flag(name, idx, v.toBool());
        return true;
    case TGIS_Variant::Kind::Integer:
        w.int64(name, idx, v.toInt64());
        return true;
    case TGIS_Variant::Kind::Float:
        w.real(name, idx, v.toFloat());
        return true;
    case TGIS_Variant::Kind::String:
        w.text(name, idx, v.toString());
        return true;
    default:
        return false;
    }
}

// A layer with one field of every kind besides the P_ fields: names, and what the fields hold.
struct ResolvedLayer {
    TGIS_LayerVector layer;
    QStringList names{"CELE", "DESATINNE", "TEXT", "LOGICKE", "DATUM", "SKRYTE", "PREMENOVANE", "NESKOR"};
    ResolvedLayer() {
        layer.AddField(names[0], TGIS_FieldType::Number, 10, 0);
        layer.AddField(names[1], TGIS_FieldType::Number, 12, 3);
        layer.AddField(names[2], TGIS_FieldType::String, 20, 0);
        layer.AddField(names[3], TGIS_FieldType::Boolean, 1, 0);
        layer.AddField(names[4], TGIS_FieldType::Date, 10, 0);
        layer.AddFieldInternal(names[5], TGIS_FieldType::Number, 10, 0, false);
        layer.AddField(names[6], TGIS_FieldType::Number, 10, 0);
        // A stored name that differs from the name callers see.
        layer.FieldInfo(layer.FindField(names[6])).Name = QStringLiteral("STARE");
        // Shapes made before the last field was added have no value slot for it.
        for (int i = 0; i < 50; ++i)
            early.push_back(layer.CreateShape(TGIS_ShapeType::Point));
        layer.AddField(names[7], TGIS_FieldType::Number, 10, 0);
    }
    std::vector<TGIS_Shape*> early;
    TGIS_Shape* shape(const QString& name) {
        if (name != names[7])
            return layer.CreateShape(TGIS_ShapeType::Point);
        TGIS_Shape* s = early.back();
        early.pop_back();
        return s;
    }
};

} // namespace

// The reads and stores by a resolved index give what the reads and stores by name give, for
// every kind of field and value, errors included.
TEST(FieldLookup, ResolvedAccessMatchesAccessByName) {
    const TGIS_Variant values[] = {TGIS_Variant::Null(),
                                   TGIS_Variant(true),
                                   TGIS_Variant(int64_t(42)),
                                   TGIS_Variant(int64_t(3000000000LL)),
                                   TGIS_Variant(2.5),
                                   TGIS_Variant(-7.25),
                                   TGIS_Variant(QStringLiteral(" 12 ")),
                                   TGIS_Variant(QStringLiteral("abc")),
                                   TGIS_Variant(QString()),
                                   TGIS_Variant(QDateTime(QDate(2024, 2, 29), QTime(12, 0)))};
    ResolvedLayer l;
    QStringList names = l.names;
    names << QStringLiteral("P_KU") << QStringLiteral("P_TEXT") << QStringLiteral("NIE_JE")
          << QStringLiteral("orig_id");
    for (const QString& name : names) {
        for (const TGIS_Variant& v : values) {
            SCOPED_TRACE(name.toStdString() + " " + variantText(v).toStdString());
            // Stores: one shape by name, one by index.
            TGIS_Shape* byName = l.shape(name);
            TGIS_Shape* byIndex = l.shape(name);
            const int idx = l.layer.FindField(name);
            l.layer.FIsModified = false;
            const QString stored = outcome([&] {
                byName->SetField(name, v);
                return variantText(byName->fieldValue(idx));
            });
            const bool modifiedByName = l.layer.FIsModified;
            const QString storedResolved = outcome([&] {
                if (!storeTyped(ResolvedCalls{*byIndex}, name, idx, v))
                    byIndex->SetFieldResolved(name, idx, v);
                return variantText(byIndex->fieldValue(idx));
            });
            EXPECT_EQ(storedResolved, stored);
            // The same store through a field writer.
            TGIS_Shape* byWriter = l.shape(name);
            l.layer.FIsModified = false;
            const QString storedWriter = outcome([&] {
                TGIS_ShapeFieldWriter w(*byWriter);
                if (!storeTyped(w, name, idx, v))
                    return QStringLiteral("-");
                return variantText(byWriter->fieldValue(idx));
            });
            if (storedWriter != QLatin1String("-")) {
                EXPECT_EQ(storedWriter, stored);
                EXPECT_EQ(l.layer.FIsModified, modifiedByName); // the layer marked modified alike
            }

            // Reads of a value put straight into the slot (so that every kind is in every field).
            TGIS_Shape* s = l.shape(name);
            if (v.kind() == TGIS_Variant::Kind::Date && name == l.names[7]) {
                // Once without a slot.
                EXPECT_EQ(variantText(s->GetFieldResolved(name, idx)), QStringLiteral("1:"));
                EXPECT_EQ(s->GetFieldResolvedInt32(name, idx), 0);
                EXPECT_EQ(s->GetFieldResolvedString(name, idx), QString());
            }
            s->setFieldValue(idx, v);
            EXPECT_EQ(variantText(s->GetFieldResolved(name, idx)), variantText(s->GetField(name)));
            EXPECT_EQ(s->GetFieldResolvedKind(name, idx), s->GetField(name).kind());
            EXPECT_EQ(outcome([&] { return QString::number(s->GetFieldResolvedInt32(name, idx)); }),
                      outcome([&] { return QString::number(s->GetField(name).toInt32()); }));
            EXPECT_EQ(outcome([&] { return QString::number(s->GetFieldResolvedInt64(name, idx)); }),
                      outcome([&] { return QString::number(s->GetField(name).toInt64()); }));
            EXPECT_EQ(outcome([&] { return QString::number(s->GetFieldResolvedFloat(name, idx), 'g', 17); }),
                      outcome([&] { return QString::number(s->GetField(name).toFloat(), 'g', 17); }));
            EXPECT_EQ(outcome([&] { return s->GetFieldResolvedString(name, idx); }),
                      outcome([&] { return s->GetField(name).toString(); }));
        }
    }
}

// The layer's P_ indexes follow the fields: a deleted P_ field is -1, and added again it is found.
TEST(FieldLookup, PFieldIndexesFollowTheFields) {
    TGIS_LayerVector layer;
    for (size_t k = 0; k < GIS_P_FIELDS.size(); ++k)
        EXPECT_EQ(layer.PFieldIndexes()[k], int(k));
    layer.DeleteField(QStringLiteral("P_TEXT"));
    EXPECT_EQ(layer.PFieldIndexes()[6], -1);
    layer.AddField(QStringLiteral("p_text"), TGIS_FieldType::String, 10, 0);
    EXPECT_EQ(layer.PFieldIndexes()[6], 22);
    EXPECT_EQ(layer.PFieldIndexes()[7], 7);
}
