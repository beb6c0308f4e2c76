// Reading whole VGI/VKM files: the example files shape by shape, the bad files with their line
// numbers, the per-decision files and the code pages.
#include "vgi_read_fixture.h"

#include "vgi/layer/gis_layer_vgi_reader.h"
#include "vgi/model/vgi_geometry.h"

#include <QDir>
#include <cstring>
#include <exception>

namespace {

using Pts = std::vector<std::pair<double, double>>;

// Copies a part's vertices as (X, Y) pairs so a whole ring or line compares in one EXPECT_EQ and a
// mismatch prints every point; Z is left out, so heights are checked through GetPoint3D instead.
Pts partPoints(const TGIS_Shape& s, int part) {
    Pts v;
    for (int i = 0; i < s.GetPartSize(part); ++i)
        v.emplace_back(s.GetPoint(part, i).X, s.GetPoint(part, i).Y);
    return v;
}

// Converts a field to its text, so numeric fields such as IDMER compare as strings like "503".
QString field(const TGIS_Shape& s, const char* name) {
    return s.GetField(QLatin1String(name)).toString();
}

using VgiReader = VgiReadTest;

// The fixture yields the parcel as one polygon followed by its label as a point. The area checks
// that the hole is subtracted: the outer square is 100 × 100 = 10000, the hole 20 × 20 = 400, and
// 10000 − 400 = 9600.
TEST_F(VgiReader, Ex1ParcelWithHole) {
    auto layer = open(fixture("ex1_parcel_hole.vgi"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 2u);
    const TGIS_Shape& poly = *all[0];
    ASSERT_EQ(poly.ShapeType(), TGIS_ShapeType::Polygon);
    ASSERT_EQ(poly.GetNumParts(), 2);
    // Expected points are the file's coordinates with both signs flipped, as LineRecordItems shows
    // for single records; each ring repeats its first point at its end.
    EXPECT_EQ(partPoints(poly, 0), (Pts{{-400000, -1200000},
                                        {-400100, -1200000},
                                        {-400100, -1200100},
                                        {-400000, -1200100},
                                        {-400000, -1200000}}));
    EXPECT_EQ(partPoints(poly, 1), (Pts{{-400040, -1200040},
                                        {-400060, -1200040},
                                        {-400060, -1200060},
                                        {-400040, -1200060},
                                        {-400040, -1200040}}));
    EXPECT_DOUBLE_EQ(poly.Area(), 9600);
    // The label "123/4" is expected split at the slash into P_CISLO 123 and P_CAST 4, while P_TEXT
    // and the PARCIS field keep it whole.
    EXPECT_EQ(poly.GetField(QStringLiteral("P_CISLO")).toInt64(), 123);
    EXPECT_EQ(poly.GetField(QStringLiteral("P_CAST")).toInt64(), 4);
    EXPECT_EQ(field(poly, "P_TEXT"), QStringLiteral("123/4"));
    EXPECT_EQ(field(poly, "PARCIS"), QStringLiteral("123/4"));
    // Only the file's own attribute travels with the shape as an entity attribute; the P_ fields
    // the reader fills are not among them.
    ASSERT_EQ(poly.EntityAtributes.size(), 1u);
    EXPECT_EQ(poly.EntityAtributes[0].NazovVGI, QStringLiteral("PARCIS"));

    const TGIS_Shape& text = *all[1];
    // The label is a single-point shape, one part of one point, lying in the middle of the hole.
    ASSERT_EQ(text.ShapeType(), TGIS_ShapeType::Point);
    EXPECT_EQ(partPoints(text, 0), (Pts{{-400050, -1200050}}));
    EXPECT_EQ(text.GetField(QStringLiteral("P_TYPE")).toInt32(), 2);
    EXPECT_EQ(text.GetField(QStringLiteral("P_P5")).toInt32(), int(TGIS_LabelPosition::DownCenter));
    EXPECT_EQ(text.GetField(QStringLiteral("P_HEIGHT")).toFloat(), 2);
    EXPECT_EQ(field(text, "P_TEXT"), QStringLiteral("123/4"));

    // The file's range and cadastre number stay available from readState after opening. FileInfo
    // is expected to equal the class constant here and for every file in FileEdgeCases, the empty
    // one included.
    const vgi::layer::ReadState& st = layer->readState();
    EXPECT_EQ(st.KatasterCislo, QStringLiteral("123456"));
    EXPECT_EQ(st.Rozsah.YMin, -400000);
    EXPECT_EQ(st.Rozsah.XMax, -1200100);
    EXPECT_EQ(st.Rozsah.Mierka, 1000);
    EXPECT_EQ(layer->FileInfo, TGIS_LayerVGI::fileInfoText);
}

// The fixture's line comes back as an arc of two parts whose second part does not start where the
// first ends (-500100 versus -500150). A height read from the file survives on the second part's
// second point.
TEST_F(VgiReader, Ex2LinesSymbolsAndDrawingKey) {
    auto layer = open(fixture("ex2_lines.vgi"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 3u);
    const TGIS_Shape& arc = *all[0];
    ASSERT_EQ(arc.ShapeType(), TGIS_ShapeType::Arc);
    ASSERT_EQ(arc.GetNumParts(), 2);
    EXPECT_EQ(partPoints(arc, 0), (Pts{{-500000, -1250000}, {-500100, -1250000}, {-500100, -1250050}}));
    EXPECT_EQ(partPoints(arc, 1), (Pts{{-500150, -1250050}, {-500200, -1250100}}));
    EXPECT_DOUBLE_EQ(arc.GetPoint3D(1, 1).Z, 312.5);
    EXPECT_EQ(arc.GetField(QStringLiteral("P_P5")).toInt32(), 61);

    // Symbols come out in the order shown: 12 sits on a vertex of the arc, 23 at the middle of the
    // first segment, as DrawingKeySymbolAtTheMidpoint shows for key 61.
    const auto symbols = shapesOfType(*layer, 3);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0]->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 12);
    EXPECT_EQ(partPoints(*symbols[0], 0), (Pts{{-500100, -1250050}}));
    EXPECT_EQ(symbols[1]->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 23);
    EXPECT_EQ(partPoints(*symbols[1], 0), (Pts{{-500050, -1250000}}));

    // Reading the same file again with the point list switched on through open's callback adds
    // five shapes of type 4 to the three above: 3 + 5 = 8.
    auto withPoints = open(fixture("ex2_lines.vgi"), [](TGIS_LayerVGI& l) { l.setNacitajZoznamBodov(true); });
    EXPECT_EQ(shapes(*withPoints).size(), 8u);
    EXPECT_EQ(shapesOfType(*withPoints, 4).size(), 5u);
}

// A .vkm file goes through the same layer; this one sets Redukcia and a scale of 500.
TEST_F(VgiReader, Ex3PointsWithoutFinalK) {
    auto layer = open(fixture("ex3_points.vkm"));
    EXPECT_TRUE(layer->readState().Rozsah.Redukcia);
    EXPECT_EQ(layer->readState().Rozsah.Mierka, 500);
    // The field of the last object's attribute exists although no "&K" ends the file.
    EXPECT_GE(layer->FindField(QStringLiteral("POZN")), 0);
    const auto symbols = shapesOfType(*layer, 3);
    ASSERT_EQ(symbols.size(), 3u);
    // Attributes land on the shapes of the objects that carry them: the first symbol gets POPIS,
    // the third POZN.
    EXPECT_EQ(field(*symbols[0], "POPIS"), QStringLiteral("hranicny bod"));
    EXPECT_EQ(field(*symbols[2], "POZN"), QStringLiteral("posledny"));
    const auto texts = shapesOfType(*layer, 2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetField(QStringLiteral("P_ANGLE")).toInt32(), 90);
    // U=100 gives an angle of 90 here, as in LineRecordItems and TextRecordItems.
    EXPECT_EQ(texts[0]->GetField(QStringLiteral("P_P5")).toInt32(), int(TGIS_LabelPosition::UpRight));
    // Single points make no line.
    for (TGIS_Shape* s : shapes(*layer))
        EXPECT_EQ(s->ShapeType(), TGIS_ShapeType::Point);

    // The same file with the final "&K" gives the same fields.
    QFile src(fixture("ex3_points.vkm"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    // A copy of the fixture with "&K" appended is written to a temporary file. Both readings must
    // list the same fields under the same names in the same order, so a missing final "&K" may
    // change nothing about the fields.
    auto withK = open(writeFile(QStringLiteral("ex3k.vkm"), src.readAll() + "&K\n"));
    ASSERT_EQ(withK->Fields(), layer->Fields());
    for (int i = 0; i < layer->Fields(); ++i)
        EXPECT_EQ(withK->FieldInfo(i).NewName, layer->FieldInfo(i).NewName);
}

// Builds and opens the layer by hand instead of through the fixture's open(), then reads the last
// line item the reader kept in its state.
TEST_F(VgiReader, PointNumbersAndBases) {
    auto layer = std::make_unique<TGIS_LayerVGI>();
    layer->setPath(fixture("ex3_points.vkm"));
    layer->Open();
    const vgi::layer::ReadState& st = layer->readState();
    // The last point: C=12 inherits the base 70012 of the point before it.
    EXPECT_EQ(st.LiniovyPrvokPosledny.BazoveCislo, 70012);
    EXPECT_EQ(st.LiniovyPrvokPosledny.CisloBodu, 12);
}

// One malformed fixture and the 1-based line its error message must name.
struct BadFile {
    const char* name;
    int line;
};

// ADD_FAILURE is non-fatal, so a fixture that opens without error is reported and the loop still
// tries the rest.
TEST_F(VgiReader, BadFilesNameTheirLine) {
    const BadFile cases[] = {
        {"bad_unknown_record.vgi", 5},      {"bad_object_without_number.vgi", 3},
        {"bad_text_without_quote.vgi", 2},  {"bad_coordinate.vgi", 2},
        {"bad_object_number_range.vgi", 1}, {"bad_number_overflow.vgi", 2},
        {"bad_lone_ampersand.vgi", 3},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixture(c.name);
        try {
            open(path);
            ADD_FAILURE() << "no error";
        } catch (const EGIS_Exception& e) {
            // The message text, path and line are compared exactly, so any change to the wording
            // or to how lines are counted fails these cases.
            EXPECT_EQ(e.text(), QStringLiteral("chybný objekt, súbor %1, riadok %2").arg(path).arg(c.line));
        }
    }
}

// The reported error carries the lower-level error as a nested exception. rethrow_if_nested throws
// that cause into the inner handler. When there is no cause it returns normally, and the FAIL
// after it runs.
TEST_F(VgiReader, ErrorKeepsItsCause) {
    try {
        open(fixture("bad_object_number_range.vgi"));
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        try {
            std::rethrow_if_nested(e);
            FAIL() << "no cause";
        } catch (const EGIS_Exception& cause) {
            // The cause names the same file and line as the outer error but has its own message,
            // one about an integer value.
            EXPECT_EQ(cause.text(), QStringLiteral("Chybná celočíselná hodnota, súbor %1, riadok 1")
                                        .arg(fixture("bad_object_number_range.vgi")));
        }
    }
}

// Each case is written verbatim to a temporary file. The counts trace as follows. A truncated
// final record of one coordinate stores no point, and the first line still comes out without "&K".
// Points before any "&O" give nothing, and so does an object with attributes only. Two texts give
// two shapes without any line. CRLF endings, lower-case record letters and a "&*" line inside an
// object change nothing.
TEST_F(VgiReader, FileEdgeCases) {
    const struct {
        const char* name;
        const char* text;
        int shapes;
    } cases[] = {
        {"empty.vgi", "", 0},
        {"truncated.vgi", "&O LINIE 1\n&L P 1 2\nL 3 4\n&L P 400000\n", 1},
        {"points_before_object.vgi", "P 1 2\nL 3 4\n&K\n", 0},
        {"only_attributes.vgi", "&O LINIE 1\n&A X=1\n&K\n", 0},
        {"texts_only.vgi", "&O LINIE 1\n&T 1 2 'a'\n&T 3 4 'b'\n&K\n", 2},
        {"crlf.vgi", "&O LINIE 1\r\n&L P 1 2\r\nL 3 4\r\n&K\r\n", 1},
        {"lower_case.vgi", "&o linie 1\n&l p 1 2\nl 3 4\n&k\n", 1},
        {"comment_in_object.vgi", "&O LINIE 1\n&L P 1 2\n&* x\nL 3 4\n&K\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = open(writeFile(QLatin1String(c.name), c.text));
        EXPECT_EQ(int(shapes(*layer).size()), c.shapes);
        EXPECT_EQ(layer->FileInfo, TGIS_LayerVGI::fileInfoText);
    }
}

// A path that does not exist raises EGIS_Exception rather than giving an empty layer.
TEST_F(VgiReader, MissingFileIsAnError) {
    EXPECT_THROW(open(tempPath(QStringLiteral("nie.vgi"))), EGIS_Exception);
}

// ---- decisions, one small file each ----

TEST_F(VgiReader, PartWithoutPointsHasNoFirstPoint) {
    // Each later object starts part 0 with a line record of two fields and no point, after an
    // object whose first point had K=8: no territory label, the burden keeps its piece 0.
    auto layer = open(fixture("dec_part_without_points.vgi"));
    // The first object's line comes out as an arc, and the later object's text as the second
    // shape, with piece 0.
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->ShapeType(), TGIS_ShapeType::Arc);
    EXPECT_EQ(field(*all[1], "P_TEXT"), QStringLiteral("ta"));
    EXPECT_EQ(all[1]->GetField(QStringLiteral("P_DIEL")).toInt64(), 0);
}

// The registry is reached by reference, so setting the LINIE layer's Atribut to "HCU" acts on the
// reading that follows. The second object's line record has a single coordinate, which stores no
// point (see LineRecordItems), so that object yields just its text.
TEST_F(VgiReader, LineWithHcuAndNoPointGetsPieceZero) {
    auto& reg = vgi::gisFileVgiLayers();
    reg.VKMDataDef[size_t(reg.getLayerLINIE)].Atribut = QStringLiteral("HCU");
    auto layer = open(writeFile(QStringLiteral("hcu.vgi"), "&O LINIE 1\n&L P 1 2 K=8\nL 3 4\n"
                                                           "&O LINIE 2\n&A HCU=5\n&L P 1\n&T 1 2 'x'\n&K\n"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 2u);
    // The text is expected on the HRCHS layer, with piece 0 although its object stored no point.
    EXPECT_EQ(all[1]->GetField(QStringLiteral("P_HLADINA")).toInt32(), reg.getLayerHRCHS);
    EXPECT_EQ(all[1]->GetField(QStringLiteral("P_CISLO")).toInt64(), 1);
    EXPECT_EQ(all[1]->GetField(QStringLiteral("P_CAST")).toInt64(), 2);
    EXPECT_EQ(all[1]->GetField(QStringLiteral("P_DIEL")).toInt64(), 0);
}

// A burden object gets its text at its first point, placed up in the centre, on each of the burden
// layers.
TEST_F(VgiReader, BurdenTextStandsUpCentreAtTheFirstPoint) {
    // The same object is read once per burden layer. Its ring starts at 400000 1200000, so the
    // text is expected at that vertex with both signs flipped.
    for (const char* name : {"TARCHYLINIE", "TARCHYPLOCHY"}) {
        SCOPED_TRACE(name);
        auto layer = open(writeFile(QStringLiteral("tarchy.vgi"),
                                    QByteArray("&O ") + name +
                                        " 1\n&A POPIS=vecne bremeno\n&L P 400000 1200000\nL 400010 1200000\n"
                                        "L 400010 1200010\nL 400000 1200000\n&K\n"));
        // Of the shapes whose P_TYPE is the text type, the last one is kept.
        const TGIS_Shape* text = nullptr;
        for (const TGIS_Shape* s : shapes(*layer))
            if (s->GetField(QStringLiteral("P_TYPE")).toInt32() == int(vgi::TTypObjektu::TypObjektuText))
                text = s;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetField(QStringLiteral("P_P5")).toInt32(), int(TGIS_LabelPosition::UpCenter));
        EXPECT_EQ(partPoints(*text, 0).front(), (std::pair<double, double>{-400000, -1200000}));
    }
}

// A text's height is rounded up to a whole number: 1.2 gives 2, a whole 2 stays 2.
TEST_F(VgiReader, TextHeightIsRoundedUp) {
    // Heights beyond the integers, and beyond single precision, stand at the ends.
    for (const auto& [h, expected] :
         {std::pair{"1.2", 2}, std::pair{"2", 2}, std::pair{"0,1", 1}, std::pair{"3000000000", INT32_MAX},
          std::pair{"1e300", INT32_MAX}, std::pair{"-1e300", INT32_MIN}}) {
        SCOPED_TRACE(h);
        auto layer =
            open(writeFile(QStringLiteral("h.vgi"), QByteArray("&O LINIE 1\n&L P 400000 1200000\nL 400010 "
                                                               "1200000\n&T 400000 1200000 'x' H=") +
                                                        h + "\n&K\n"));
        // As above, the last text shape is the one checked; the line before it gives the text an
        // object to belong to.
        const TGIS_Shape* text = nullptr;
        for (const TGIS_Shape* s : shapes(*layer))
            if (s->GetField(QStringLiteral("P_TYPE")).toInt32() == int(vgi::TTypObjektu::TypObjektuText))
                text = s;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetField(QStringLiteral("P_HEIGHT")).toFloat(), expected);
    }
}

// The fixture's second object begins with a hole ring and no outer ring. The reader makes it a
// polygon of its own, with that ring as its single part, rather than adding it to object 1.
TEST_F(VgiReader, HoleWithoutOuterRingStartsItsOwnPolygon) {
    auto layer = open(fixture("dec_hole_without_outer.vgi"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->GetNumParts(), 1);
    EXPECT_EQ(all[0]->GetField(QStringLiteral("P_CISLO")).toInt64(), 1);
    ASSERT_EQ(all[1]->ShapeType(), TGIS_ShapeType::Polygon);
    EXPECT_EQ(all[1]->GetNumParts(), 1);
    EXPECT_EQ(all[1]->GetField(QStringLiteral("P_CISLO")).toInt64(), 2);
    EXPECT_EQ(partPoints(*all[1], 0).front(), (std::pair<double, double>{-400040, -1200040}));
}

// An object's layer decides how its joins split it, whatever layer the object before it had: a
// line with a not-drawn join after a parcel reads as it reads alone (and the parcel after it too).
TEST_F(VgiReader, EachObjectSplitsByItsOwnLayer) {
    // The line has a not-drawn join (NL) before 400020. The parcel has NL joins that step into its
    // inner square and back out to its outer ring.
    const QByteArray line = "&O LINIE 2\n&L P 400000 1200000\nL 400010 1200000\nNL 400020 1200000\n"
                            "L 400030 1200000\n";
    const QByteArray parcel = "&O KLADPAR 1\n&L P 400000 1200000\nL 400010 1200000\nNL 400003 1200003\n"
                              "L 400007 1200003\nL 400007 1200007\nL 400003 1200007\nL 400003 1200003\n"
                              "NL 400010 1200000\nL 400010 1200010\nL 400000 1200010\nL 400000 1200000\n";
    // Renders each shape as its type number, then a "|" per part followed by that part's points,
    // so comparing the lists compares types, part splits and coordinates at once.
    const auto pointsOf = [](const TGIS_LayerVGI& layer) {
        QStringList out;
        for (const TGIS_Shape* s : shapes(layer)) {
            QString text = QString::number(int(s->ShapeType()));
            for (int32_t p = 0; p < s->GetNumParts(); ++p) {
                text += QStringLiteral(" |");
                for (const auto& [x, y] : partPoints(*s, p))
                    text += QStringLiteral(" %1,%2").arg(x).arg(y);
            }
            out << text;
        }
        return out;
    };
    const QStringList lineAlone = pointsOf(*open(writeFile(QStringLiteral("l.vgi"), line + "&K\n")));
    const QStringList parcelAlone = pointsOf(*open(writeFile(QStringLiteral("p.vgi"), parcel + "&K\n")));
    // The line read alone must stay one shape despite its NL join.
    ASSERT_EQ(lineAlone.size(), 1);
    // Reading both objects in either order must give exactly the two separate readings one after
    // the other, so nothing from one object's layer may carry over into the next object.
    EXPECT_EQ(pointsOf(*open(writeFile(QStringLiteral("pl.vgi"), parcel + line + "&K\n"))),
              parcelAlone + lineAlone);
    EXPECT_EQ(pointsOf(*open(writeFile(QStringLiteral("lp.vgi"), line + parcel + "&K\n"))),
              lineAlone + parcelAlone);
}

TEST_F(VgiReader, MaxIdmerKeepsTheHighestNumber) {
    auto layer = open(fixture("dec_maxidmer.vgi"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 3u);
    // The generated number of the third point counts on from the highest number (500), not from
    // the last one (100): 501 in the first pass, then 502 and 503 in the second.
    EXPECT_EQ(field(*all[2], "IDMER"), QStringLiteral("503"));
}

// An object number at the top of the 32-bit range: the generated numbers stop there.
TEST_F(VgiReader, GeneratedNumbersStopAtTheTopOfTheRange) {
    // The two KLADMER objects numbered 0 carry symbols (S=5) and take generated IDMER values.
    // These must not wrap past 2147483647 into negative numbers.
    auto layer = open(writeFile(QStringLiteral("top.vgi"),
                                "&O LINIE 2147483647\n&L P 1 2\nL 3 4\n"
                                "&O KLADMER 0\n&L P 5 6 S=5\n&O KLADMER 0\n&L P 7 8 S=5\n&K\n"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(field(*all[1], "IDMER"), QStringLiteral("2147483647"));
    EXPECT_EQ(field(*all[2], "IDMER"), QStringLiteral("2147483647"));
}

TEST_F(VgiReader, EmptyQuotedTextIsNoText) {
    // An empty quoted text makes no text shape; the line's shape is all that remains.
    auto layer = open(writeFile(QStringLiteral("t.vgi"), "&O LINIE 1\n&L P 1 2\nL 3 4\n&T 1 2 ''\n&K\n"));
    EXPECT_EQ(shapes(*layer).size(), 1u);
}

TEST_F(VgiReader, QuotedCommaKeepsTheWholeValue) {
    // The fixture's quoted value contains a comma. It must stay whole, and the PKK and DRP values
    // must still reach their own fields.
    auto layer = open(fixture("dec_quoted_comma.vgi"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(field(*all[0], "POPIS"), QStringLiteral("Nitra, okres"));
    EXPECT_EQ(field(*all[0], "PKK"), QStringLiteral("12"));
    EXPECT_EQ(field(*all[0], "DRP"), QStringLiteral("3"));
}

TEST_F(VgiReader, ValueAPredefinedFieldCannotTakeGoesToItsOwnField) {
    // The fixture gives the predefined field P_KOD a value it cannot take ("abc"). The reader puts
    // the value into a new field with a "_1" suffix, and P_KOD reads 0.
    auto layer = open(fixture("dec_bad_field_value.vgi"));
    const auto all = shapes(*layer);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(field(*all[0], "P_KOD_1"), QStringLiteral("abc"));
    EXPECT_EQ(all[0]->GetField(QStringLiteral("P_KOD")).toInt32(), 0);
}

TEST_F(VgiReader, SameTextInThreeCodePages) {
    // One UTF-8 source holds accented letters in both an attribute and a text with a font key; its
    // reading at code page 65001 is the reference.
    const QByteArray utf8 = "&O LINIE 1\n&A POPIS=\"Šťastná Žilina\"\n&L P 1 2\nL 3 4\n"
                            "&T 1 2 'Čierna Voda' F=1\n&K\n";
    const QString u = writeFile(QStringLiteral("sk_utf8.vgi"), utf8);
    const struct {
        const char* name;
        const char* iconvName;
        int codePage;
    } cases[] = {{"sk_1250.vgi", "CP1250", 1250}, {"sk_852.vgi", "CP852", 852}};
    auto ref = open(u, [](TGIS_LayerVGI& l) { l.setCodePage(65001); });
    const auto refShapes = shapes(*ref);
    ASSERT_EQ(refShapes.size(), 2u);
    EXPECT_EQ(field(*refShapes[0], "POPIS"), QStringLiteral("Šťastná Žilina"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The external iconv tool must be on the path. It writes the CP1250 and CP852 copies, and
        // a non-zero exit stops the case with iconv's error output.
        const ProcessResult r =
            runProcess(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                 QStringLiteral("-t"), QLatin1String(c.iconvName),
                                                 QStringLiteral("-o"), tempPath(QLatin1String(c.name)), u});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Each copy is read with the matching input and output code page and must give back the
        // UTF-8 reading's text.
        auto layer = open(tempPath(QLatin1String(c.name)), [&](TGIS_LayerVGI& l) {
            l.setCodePage(c.codePage);
            l.setOutCodePage(c.codePage);
        });
        const auto all = shapes(*layer);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(field(*all[0], "POPIS"), field(*refShapes[0], "POPIS"));
        EXPECT_EQ(field(*all[1], "P_TEXT"), QStringLiteral("Čierna Voda"));
    }
}

} // namespace

namespace {

// One line record's expected outcome: whether it stores a point, the stored coordinates (signs
// flipped), the join type, the base and point number, the drawing key, the symbol and the angle.
struct LineItemCase {
    const char* line;
    bool stored;
    double x, y, z;
    TTypSpojenia join;
    int64_t base, point;
    int key, symbol, angle;
};

// Each case feeds one record, split at blanks and tabs, to the reader of a new layer, then
// inspects the first point of part 0 of its state.
TEST_F(VgiReader, LineRecordItems) {
    using J = TTypSpojenia;
    // Traced from the cases: record letters and keys are read in either case, and a comma serves
    // as decimal point. A third number or Z= sets the height. A record that starts with a key, or
    // has one coordinate, stores nothing. C=123456 splits into base 12 and point 3456, while
    // C=1234 stays one point number. U=399 gives 359, and a negative angle gives 0.
    const LineItemCase cases[] = {
        {"&L P 400000.5 1200000.25", true, -400000.5, -1200000.25, 0, J::SpojenieBezSpojenia, 0, 0, 0, 0, 0},
        {"&l l 1 2 k=8 s=12 u=100", true, -1, -2, 0, J::SpojeniePriame, 0, 0, 8, 12, 90},
        {"L 10,5 20,25", true, -10.5, -20.25, 0, J::SpojeniePriame, 0, 0, 0, 0, 0},
        {"NL -7 8 Z=12,5", true, -7, -8, 12.5, J::SpojeniePriameBezKresby, 0, 0, 0, 0, 0},
        {"R 1 2 Z=-3", true, -1, -2, 0, J::SpojenieKruznicovyObluk, 0, 0, 0, 0, 0},
        {"NC 1 2 P=3", true, -1, -2, 0, J::SpojenieKrivkoveBezKresby, 0, 0, 0, 0, 0},
        {"X 1 2 250.75", true, -1, -2, 250.75, J::SpojenieBezSpojenia, 0, 0, 0, 0, 0},
        {"K=5 1 2", false, 0, 0, 0, J::SpojenieBezSpojenia, 0, 0, 0, 0, 0},
        {"&L P 1", false, 0, 0, 0, J::SpojenieBezSpojenia, 0, 0, 0, 0, 0},
        {"P 1", false, 0, 0, 0, J::SpojenieBezSpojenia, 0, 0, 0, 0, 0},
        {"P 1 2 C=123456", true, -1, -2, 0, J::SpojenieBezSpojenia, 12, 3456, 0, 0, 0},
        {"P 1 2 B=7 C=123456", true, -1, -2, 0, J::SpojenieBezSpojenia, 70012, 3456, 0, 0, 0},
        {"P 1 2 C=1234", true, -1, -2, 0, J::SpojenieBezSpojenia, 0, 1234, 0, 0, 0},
        {"P 1 2 C=123456789", true, -1, -2, 0, J::SpojenieBezSpojenia, 1234, 56789, 0, 0, 0},
        {"P 1 2 U=399", true, -1, -2, 0, J::SpojenieBezSpojenia, 0, 0, 0, 0, 359},
        {"P 1 2 U=-100", true, -1, -2, 0, J::SpojenieBezSpojenia, 0, 0, 0, 0, 0},
    };
    for (const LineItemCase& c : cases) {
        SCOPED_TRACE(c.line);
        TGIS_LayerVGI layer;
        vgi::layer::VgiReader reader = layer.makeReader();
        TGIS_Tokenizer tkn;
        tkn.Execute(QString::fromUtf8(c.line), QStringLiteral(" \t"), true);
        reader.vgiNacitajUdajeLinie(vgi::layer::viewsOf(tkn.Result));
        const vgi::layer::ReadState& st = layer.readState();
        // Each case has a new layer, so part 0 holds either this record's point or nothing;
        // records that store nothing skip the rest of the checks.
        ASSERT_EQ(st.partSize(0), c.stored ? 1 : 0);
        if (!c.stored)
            continue;
        const TVastorLiniovyPrvok& b = st.zoznamBodov[0][0];
        EXPECT_DOUBLE_EQ(b.XYZ.X, c.x);
        EXPECT_DOUBLE_EQ(b.XYZ.Y, c.y);
        EXPECT_DOUBLE_EQ(b.XYZ.Z, c.z);
        EXPECT_EQ(b.TypSpojenia, c.join);
        EXPECT_EQ(b.BazoveCislo, c.base);
        EXPECT_EQ(b.CisloBodu, c.point);
        EXPECT_EQ(b.KresliaciKluc, c.key);
        EXPECT_EQ(b.SymbolNaBode, c.symbol);
        EXPECT_EQ(b.UholStocenia, c.angle);
    }
}

// One reader sees three records in turn. The second takes the base the first derived from B=7. The
// third, with no C= at all, is expected to get base 0 rather than the earlier base.
TEST_F(VgiReader, PointNumberWithoutBaseTakesThePreviousBase) {
    TGIS_LayerVGI layer;
    vgi::layer::VgiReader reader = layer.makeReader();
    TGIS_Tokenizer tkn;
    for (const char* line : {"P 1 2 B=7 C=123456", "L 3 4 C=12", "L 5 6"}) {
        tkn.Execute(QString::fromUtf8(line), QStringLiteral(" \t"), true);
        reader.vgiNacitajUdajeLinie(vgi::layer::viewsOf(tkn.Result));
    }
    const auto& part = layer.readState().zoznamBodov[0];
    EXPECT_EQ(part[1].BazoveCislo, 70012);
    EXPECT_EQ(part[1].CisloBodu, 12);
    EXPECT_EQ(part[2].BazoveCislo, 0);
}

// Object 1 repeats S=12 at (1, 2), adds S=13 there and S=12 at (5, 6); object 2 has S=12 at (1, 2)
// again. Only the repeat within object 1 is dropped: 12 and 13 at (1, 2), 12 at (5, 6) and object
// 2's 12 give 4.
TEST_F(VgiReader, SameSymbolAtOnePlaceOncePerObject) {
    auto layer = open(writeFile(QStringLiteral("s.vgi"), "&O LINIE 1\n&L P 1 2 S=12\nL 1 2 S=12\nL 1 2 S=13\n"
                                                         "L 5 6 S=12\n&O LINIE 2\n&L P 1 2 S=12\n&K\n"));
    const auto symbols = shapesOfType(*layer, 3);
    ASSERT_EQ(symbols.size(), 4u);
    EXPECT_EQ(symbols[0]->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 12);
    EXPECT_EQ(symbols[1]->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 13);
    EXPECT_EQ(partPoints(*symbols[2], 0), (Pts{{-5, -6}}));
    EXPECT_EQ(partPoints(*symbols[3], 0), (Pts{{-1, -2}}));
}

// The key sits on the vertex (10, 0). The symbol is expected at the middle of the segment from
// that vertex to (10, 10), that is (10, 5) with signs flipped. Key 61 gives symbol 23, as in Ex2.
TEST_F(VgiReader, DrawingKeySymbolAtTheMidpoint) {
    auto layer = open(writeFile(QStringLiteral("k.vgi"), "&O LINIE 1\n&L P 0 0\nL 10 0 K=61\nL 10 10\n&K\n"));
    const auto symbols = shapesOfType(*layer, 3);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]->GetField(QStringLiteral("P_SYMBOL")).toInt32(), 23);
    EXPECT_EQ(partPoints(*symbols[0], 0), (Pts{{-10, -5}}));
}

// Each text record is read in an object with no line; the defaults are font 1, angle 0 and UpLeft.
// Lower-case keys h= and f= leave the defaults, and the quoted text is trimmed. In either order,
// E= leaves the reference point that D= gives.
TEST_F(VgiReader, TextRecordItems) {
    const struct {
        const char* line;
        const char* text;
        int font;
        int angle;
        TGIS_LabelPosition pos;
    } cases[] = {
        {"&T 1 2 'abc' F=3 U=100 D=7", "abc", 3, 90, TGIS_LabelPosition::UpRight},
        {"&T 1 2 'abc' h=2 f=3", "abc", 1, 0, TGIS_LabelPosition::UpLeft},
        {"&T 1 2 'F=2'", "F=2", 2, 0, TGIS_LabelPosition::UpLeft},
        {"&T 1 2 '  medzery  ' F=1", "medzery", 1, 0, TGIS_LabelPosition::UpLeft},
        // E= sets the reference point of a point list's text only, not of an ordinary text.
        {"&T 1 2 'abc' E=7", "abc", 1, 0, TGIS_LabelPosition::UpLeft},
        {"&T 1 2 'abc' D=3 E=7", "abc", 1, 0, vgi::UrciVztaznyBodVGI(3)},
        {"&T 1 2 'abc' E=9 D=7", "abc", 1, 0, TGIS_LabelPosition::UpRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto layer = open(writeFile(QStringLiteral("t.vgi"), QByteArray("&O LINIE 1\n") + c.line + "\n&K\n"));
        const auto texts = shapesOfType(*layer, 2);
        ASSERT_EQ(texts.size(), 1u);
        const vgi::layer::ReadState& st = layer->readState();
        // TextTmp keeps the last text record read, so after opening it holds this one record, and
        // the shape's P_P5 must agree with its reference point.
        EXPECT_EQ(st.TextTmp.Text.toStdString(), c.text);
        EXPECT_EQ(st.TextTmp.Font, c.font);
        EXPECT_EQ(st.TextTmp.UholStocenia, c.angle);
        EXPECT_EQ(st.TextTmp.VztaznyBod, c.pos);
        EXPECT_EQ(texts[0]->GetField(QStringLiteral("P_P5")).toInt32(), int(c.pos));
    }
}

// A text's shape holds the origin of its point and its reference point in P_P4 and P_P5.
TEST_F(VgiReader, TextShapeHoldsOriginAndReferencePoint) {
    // G= is expected in P_P4, and D=7 gives UpRight in P_P5, as in TextRecordItems.
    auto layer = open(writeFile(QStringLiteral("t.vgi"), "&O LINIE 1\n&T 1 2 'abc' G=3 D=7\n&K\n"));
    const auto texts = shapesOfType(*layer, 2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetField(QStringLiteral("P_P4")).toInt32(), 3);
    EXPECT_EQ(texts[0]->GetField(QStringLiteral("P_P5")).toInt32(), int(TGIS_LabelPosition::UpRight));
}

} // namespace

// An attribute record gives the name and value the tokenizer's split at "=" gives, for one "="
// and none, more of them, blanks, control characters and a non-breaking blank at the value's end.
TEST_F(VgiReader, AttributeRecordSplitsAsTheTokenizer) {
    // The expected name and content come from running the tokenizer itself, so the cases tie the
    // reader to the tokenizer's behaviour rather than to fixed strings.
    const char16_t* const records[] = {
        u"&A PARCIS=1/0",  u"&A A=",          u"&A =B",     u"&A A=B dalej slova", u"&A A=\x01zB\x02",
        u"&A A=B\u00a0",   u"&A A==B",        u"&A A=B=C",  u"&A NAZOV",           u"&A \x01N\x01=\x01V",
        u"&A A=\u00a0 x ", u"&A POPIS=a'b c", u"&A X=\"q\""};
    for (const char16_t* record : records) {
        const QString line = QString::fromUtf16(record);
        SCOPED_TRACE(line.toStdString());
        TGIS_Tokenizer tkn;
        tkn.Execute(line, QStringLiteral(" \t"), true);
        const QStringList f = tkn.Result;
        TGIS_Tokenizer eq;
        // Worked example: "&A A=B dalej slova" splits into "&A", "A=B", "dalej" and "slova"; "A=B"
        // splits into "A" and "B", so the content is "B dalej slova". For "&A NAZOV" there is no
        // second piece, so the value is empty.
        eq.Execute(f[1], QStringLiteral("="), true);
        const QString nazov = eq.Count() > 0 ? eq.Result[0] : QString();
        const QString hodnota = eq.Count() > 1 ? eq.Result[1] : QString();
        const QString obsah =
            (hodnota + QLatin1Char(' ') + f.mid(2).join(QLatin1Char(' ')).trimmed()).trimmed();
        // Each record gets a new layer, so the list holds exactly this record's attribute.
        TGIS_LayerVGI layer;
        vgi::layer::VgiReader reader = layer.makeReader();
        reader.attributeRecord(vgi::layer::viewsOf(f));
        ASSERT_EQ(layer.pocetAtributov, 1);
        EXPECT_EQ(layer.zoznamAtributov[0].NazovVGI, nazov);
        EXPECT_EQ(layer.zoznamAtributov[0].Obsah, obsah);
    }
}

// A pattern belongs to its layer and its name in any case: the longest value counts, the first
// value stays the sample.
TEST_F(VgiReader, PatternsByLayerAndName) {
    // Layer 1 gets "Popis" then "popis", which give one pattern under the first spelling, with
    // length 4 from "zzzz" and sample "x". Layer 2's "POPIS" is a second pattern of length 3.
    TGIS_LayerVGI layer;
    layer.vzorPridaj(1, QStringLiteral("Popis"), QStringLiteral("x"));
    layer.vzorPridaj(2, QStringLiteral("POPIS"), QStringLiteral("yyy"));
    layer.vzorPridaj(1, QStringLiteral("popis"), QStringLiteral("zzzz"));
    ASSERT_EQ(layer.pocetVzorov, 2);
    EXPECT_EQ(layer.zoznamVzorov[0].Hladina, 1);
    EXPECT_EQ(layer.zoznamVzorov[0].NazovVGI, QStringLiteral("Popis"));
    EXPECT_EQ(layer.zoznamVzorov[0].Dlzka, 4);
    EXPECT_EQ(layer.zoznamVzorov[0].Vzor, QStringLiteral("x"));
    EXPECT_EQ(layer.zoznamVzorov[1].Hladina, 2);
    EXPECT_EQ(layer.zoznamVzorov[1].Dlzka, 3);
}

// One reader that sees patterns and attributes one after another (as a reading does) gives what a
// new reader for each call gives: patterns by layer and name, attributes named by the pattern
// their name has at that moment.
TEST_F(VgiReader, PatternsAndAttributesAlikeThroughOneReader) {
    const struct {
        int32_t hladina; // 0: an attribute record
        const char* nazov;
        const char* obsah;
    } calls[] = {
        {0, "POPIS", "a"},    {1, "POPIS", "a"},         {0, "POPIS", "b"},    {2, "Popis", "yyy"},
        {1, "popis", "zzzz"}, {2, "popis", "wwwwwwwww"}, {0, "Popis", "c"},    {1, "Popis", "v"},
        {0, "POPIS", "d"},    {3, "PARCIS", "1/0"},      {0, "PARCIS", "1/0"}, {2, "POPIS", "uuuuuuu"},
    };
    // fresh uses a new reader for each attribute, while one keeps a single reader for the whole
    // sequence, so anything the reader kept between calls would make the two differ.
    TGIS_LayerVGI fresh;
    TGIS_LayerVGI one;
    vgi::layer::VgiReader reader = one.makeReader();
    for (const auto& c : calls) {
        const QString nazov = QString::fromLatin1(c.nazov);
        const QString obsah = QString::fromLatin1(c.obsah);
        if (c.hladina == 0) {
            fresh.makeReader().vgiPridajAtributObjektu(nazov, obsah);
            reader.vgiPridajAtributObjektu(nazov, obsah);
        } else {
            // Merging into an existing pattern adds none, so only a grown count marks a new
            // pattern; the new one is taken to sit at index before.
            const int32_t before = one.pocetVzorov;
            fresh.vzorPridaj(c.hladina, nazov, obsah);
            reader.vzorPridaj(c.hladina, nazov, obsah);
            // A new pattern's field renamed (as a second reading renames it) names the next
            // attributes.
            if (one.pocetVzorov > before)
                for (TGIS_LayerVGI* l : {&fresh, &one})
                    l->zoznamVzorov[size_t(before)].NazovGIS = nazov + QStringLiteral("_%1").arg(c.hladina);
        }
    }
    // Three patterns result: POPIS on layer 1, Popis on layer 2 and PARCIS on layer 3. The layer-2
    // pattern's length is 9, the longest of "yyy", "wwwwwwwww" and "uuuuuuu".
    ASSERT_EQ(one.pocetVzorov, 3);
    ASSERT_EQ(fresh.pocetVzorov, 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TVastorAtributyVzor& a = one.zoznamVzorov[size_t(i)];
        const TVastorAtributyVzor& b = fresh.zoznamVzorov[size_t(i)];
        EXPECT_EQ(std::tie(a.Hladina, a.NazovVGI, a.NazovGIS, a.Dlzka, a.Vzor),
                  std::tie(b.Hladina, b.NazovVGI, b.NazovGIS, b.Dlzka, b.Vzor));
    }
    EXPECT_EQ(one.zoznamVzorov[1].Dlzka, 9);
    ASSERT_EQ(one.pocetAtributov, fresh.pocetAtributov);
    QStringList names;
    for (int32_t i = 0; i < one.pocetAtributov; ++i) {
        const TVastorAtribut& a = one.zoznamAtributov[size_t(i)];
        const TVastorAtribut& b = fresh.zoznamAtributov[size_t(i)];
        EXPECT_EQ(std::tie(a.NazovVGI, a.NazovGIS, a.Obsah), std::tie(b.NazovVGI, b.NazovGIS, b.Obsah));
        names << a.NazovGIS;
    }
    // Traced: "a" comes before any pattern and keeps POPIS. "b" follows the layer-1 pattern and
    // reads POPIS_1. "c" follows the layer-2 pattern, renamed Popis_2. "d" follows layer 1 taking
    // "Popis" again and reads POPIS_1. The PARCIS attribute follows its layer-3 pattern.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("POPIS"), QStringLiteral("POPIS_1"), QStringLiteral("Popis_2"),
                           QStringLiteral("POPIS_1"), QStringLiteral("PARCIS_3")}));
}

// Parcels whose optional attributes come and go share one names object per list of names, whatever
// parcels came between; their values stay each parcel's own. A parcel's text shape is no area.
TEST_F(VgiReader, ParcelsOfTheSameAttributeNamesShareTheirNames) {
    // Seven parcels, each a 50-wide square shifted by 100 per parcel so none overlap; each
    // attribute holds "i+1/i", and the file has no final "&K".
    const char* lists[] = {"PARCIS",      "PARCIS DRUH", "PARCIS", "PARCIS DRUH VLA",
                           "PARCIS DRUH", "PARCIS VLA",  "PARCIS"};
    QByteArray text;
    for (int i = 0; i < int(std::size(lists)); ++i) {
        text += "&O KLADPAR " + QByteArray::number(i + 1) + "\n";
        for (const QByteArray& name : QByteArray(lists[i]).split(' '))
            text += "&A " + name + "=" + QByteArray::number(i + 1) + "/" + QByteArray::number(i) + "\n";
        const QByteArray x = QByteArray::number(100 * i), x2 = QByteArray::number(100 * i + 50);
        text += "&L P " + x + " 0\nL " + x + " 50\nL " + x2 + " 50\nL " + x2 + " 0\nL " + x + " 0\n";
    }
    auto layer = open(writeFile(QStringLiteral("optional.vgi"), text));
    // Polygons alone are kept, which leaves the parcels' text shapes out.
    std::vector<TGIS_Shape*> areas;
    for (TGIS_Shape* s : shapes(*layer))
        if (s->ShapeType() == TGIS_ShapeType::Polygon)
            areas.push_back(s);
    ASSERT_EQ(areas.size(), std::size(lists));
    for (size_t i = 0; i < areas.size(); ++i) {
        const QStringList names = QString::fromLatin1(lists[i]).split(QLatin1Char(' '));
        ASSERT_EQ(areas[i]->EntityAtributes.size(), size_t(names.size())) << i;
        for (size_t k = 0; k < size_t(names.size()); ++k) {
            EXPECT_EQ(areas[i]->EntityAtributes[k].NazovVGI, names[qsizetype(k)]);
            EXPECT_EQ(areas[i]->EntityAtributes[k].Obsah, QStringLiteral("%1/%2").arg(i + 1).arg(i));
        }
        // Sharing is expected exactly when the name lists are equal, a parcel with itself
        // included. Lists 0, 2 and 6 ("PARCIS") share, and so do 1 and 4 ("PARCIS DRUH"). Lists 3
        // and 5 share with none but themselves.
        for (size_t j = 0; j < areas.size(); ++j)
            EXPECT_EQ(areas[i]->EntityAtributes.sharesNamesWith(areas[j]->EntityAtributes),
                      std::strcmp(lists[i], lists[j]) == 0)
                << i << " " << j;
    }
}
