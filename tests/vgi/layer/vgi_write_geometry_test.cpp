// Golden lines of the VGI writer: the file head, polygons with holes, lines and their drawing
// keys, contours in height mode, texts and symbols with the styles of their layers.
#include "tests/vgi/layer/vgi_write_fixture.h"

namespace {

// One header case: name becomes the test name, file is the layer's file name, and description goes
// to CommonVGIPopisProjekt. codeLine goes to setForceCodeLine, header goes to setZapisHlavicku,
// and lines are the expected header lines without CR LF.
struct HeaderCase {
    const char* name;
    const char* file;
    const char* description;
    bool codeLine;
    bool header;
    std::vector<const char*> lines;
};

class VgiWriteHeader : public VgiWriteTest, public ::testing::WithParamInterface<HeaderCase> {};

// Only writeHeader runs, into a memory stream, for one fixed extent. The bytes are decoded from
// CP1250 through iconv so non-ASCII descriptions compare as text, and every line, the last
// included, must end with CR LF.
TEST_P(VgiWriteHeader, Lines) {
    const HeaderCase& c = GetParam();
    vgi::gisFileVgi().CommonVGIPopisProjekt = QString::fromUtf8(c.description);
    vgi::gisFileVgi().CommonMierka = 0; // the first header sets 2000
    TGIS_LayerVGI layer;
    layer.setPath(tempPath(QString::fromUtf8(c.file)));
    layer.setForceCodeLine(c.codeLine);
    layer.setZapisHlavicku(c.header);
    TGIS_MemoryStream ms(QByteArray(), 1250);
    // In the expected lines &R carries this extent as absolute whole numbers (-622512.4 becomes
    // 622512) followed by the scale 2000, while &V shows 622500 for the same corner.
    layer.writeHeader(ms, TGIS_Extent{-622512.4, -1351000, -127500, -1109000});
    ms.Close();
    QStringList expected;
    for (const char* l : c.lines)
        expected << QString::fromUtf8(l);
    EXPECT_EQ(QString::fromUtf8(iconvConvert(ms.data(), QStringLiteral("CP1250"), QStringLiteral("UTF-8"))),
              expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // CommonMierka was set to 0 above, so this equality shows the header write set it.
    EXPECT_EQ(vgi::gisFileVgi().CommonMierka, 2000);
}

// The cases cover the following. "example" is the bare &V and &R. "code_line_and_description" adds
// the "&*" comment block and "&C W". "blank_and_comma_in_name" shows the file name turned into
// "my_file.2". "description_with_line_break" turns CR LF into blanks, giving "riadok  &O", so the
// description cannot begin a record of its own line; with the header off, only the comment block
// is written.
const HeaderCase kHeaders[] = {
    {"example",
     "ku123.vgi",
     "",
     false,
     true,
     {"&V ku123 YX cm 622500 1351000 4", "&R 622512 1351000 127500 1109000 2000"}},
    {"code_line_and_description",
     "ku123.vgi",
     "projekt Horná Ves",
     true,
     true,
     {"&*", "&* projekt Horná Ves", "&*", "&V ku123 YX cm 622500 1351000 4",
      "&R 622512 1351000 127500 1109000 2000", "&C W"}},
    {"blank_and_comma_in_name",
     "my file,2.vgi",
     "",
     false,
     true,
     {"&V my_file.2 YX cm 622500 1351000 4", "&R 622512 1351000 127500 1109000 2000"}},
    {"description_with_line_break",
     "a.vgi",
     "riadok\r\n&O KLADPAR 9",
     false,
     false,
     {"&*", "&* riadok  &O KLADPAR 9", "&*"}},
};
// The third argument names each instance after its case, so failures read as
// Cases/VgiWriteHeader.Lines/example.
INSTANTIATE_TEST_SUITE_P(Cases, VgiWriteHeader, ::testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// One export case: shapes fill the source layer, and prepare, run before ImportLayer, may set
// options on the output layer or add fields to the source. body is the expected object lines from
// the first "&O" up to, but without, "&K".
struct BodyCase {
    const char* name;
    std::vector<ShapeSpec> shapes;
    std::function<void(TGIS_LayerVGI&, TGIS_LayerVector&)> prepare;
    std::vector<const char*> body;
};

class VgiWriteBody : public VgiWriteTest, public ::testing::WithParamInterface<BodyCase> {};

// Joining both sides with '\n' makes a mismatch print the whole body at once. An empty body
// expects no "&O" line at all, since bodyOf drops everything before the first one.
TEST_P(VgiWriteBody, Lines) {
    const BodyCase& c = GetParam();
    TGIS_LayerVector src;
    for (const ShapeSpec& s : c.shapes)
        addShape(src, s);
    const QString path = exportTo(src, QStringLiteral("out.vgi"), [&](TGIS_LayerVGI& l) {
        if (c.prepare)
            c.prepare(l, src);
    });
    QStringList expected;
    for (const char* l : c.body)
        expected << QString::fromUtf8(l);
    EXPECT_EQ(bodyOf(path).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

// A kit point with an optional height and 0 in the fourth coordinate.
TGIS_Point3D pt(double x, double y, double z = 0) {
    return {x, y, z, 0};
}

// Sets a field on the one shape of the source (adds the field when missing).
void setOnly(TGIS_LayerVector& src, const char* field, const TGIS_Variant& v,
             TGIS_FieldType t = TGIS_FieldType::String) {
    // FindField returns a negative index for a missing field; a missing one is added with width 40
    // before the value is set on every shape.
    if (src.FindField(QLatin1String(field)) < 0)
        src.AddField(QLatin1String(field), t, 40, 0);
    for (TGIS_Shape* s : src.Loop())
        s->SetField(QLatin1String(field), v);
}

// Source coordinates are negative and the expected lines show their absolute values, for example
// -400100 as "400100.00".
const BodyCase kBodies[] = {
    // The area record of a hatching area carries P4 and P5 of its record.
    {"hatching_area_with_p4_p5",
     {{TGIS_ShapeType::Polygon, 56, 1, 0, 0, {square(-400100, -1200100, 100)}}},
     [](TGIS_LayerVGI&, TGIS_LayerVector& src) {
         setOnly(src, "P_P4", TGIS_Variant(int64_t(2)), TGIS_FieldType::Number);
         setOnly(src, "P_P5", TGIS_Variant(int64_t(5)), TGIS_FieldType::Number);
     },
     {"&O CENOVAMAPASRAFY 1", "&L P 400100.00 1200100.00 K=1 P=205", "L 400000.00 1200100.00",
      "L 400000.00 1200000.00", "L 400100.00 1200000.00", "L 400100.00 1200100.00"}},
    {"parcel_with_hole",
     {{TGIS_ShapeType::Polygon,
       3,
       12,
       3,
       0,
       {square(-400100, -1200100, 100), square(-400060, -1200060, 20)}}},
     {},
     {"&O KLADPAR 1", "&A PARCIS=12.003", "&L P 400100.00 1200100.00 K=1", "L 400000.00 1200100.00",
      "NL 400060.00 1200060.00", "L 400040.00 1200060.00", "L 400040.00 1200040.00", "L 400060.00 1200040.00",
      "L 400060.00 1200060.00", "NL 400000.00 1200100.00", "L 400000.00 1200000.00", "L 400100.00 1200000.00",
      "L 400100.00 1200100.00"}},
    {"open_ring_closed_and_repeated_vertex_once",
     {{TGIS_ShapeType::Polygon, 3, 5, 0, 0, {{pt(-10, -10), pt(-20, -10), pt(-20, -10), pt(-20, -20)}}}},
     {},
     {"&O KLADPAR 1", "&A PARCIS=5.000", "&L P 10.00 10.00 K=1", "L 20.00 10.00", "L 20.00 20.00",
      "L 10.00 10.00"}},
    {"single_ring_keeps_heights",
     {{TGIS_ShapeType::Polygon, 3, 5, 0, 0, {{pt(-10, -10, 12.5), pt(-20, -10), pt(-20, -20, 3)}}}},
     {},
     {"&O KLADPAR 1", "&A PARCIS=5.000", "&L P 10.00 10.00 Z=12.50 K=1", "L 20.00 10.00",
      "L 20.00 20.00 Z=3.00", "L 10.00 10.00 Z=12.50"}},
    {"height_with_decimal_comma",
     {{TGIS_ShapeType::Arc, 96, 1, 0, 1, {{pt(-10, -10, 12.5), pt(-20, -10)}}}},
     [](TGIS_LayerVGI&, TGIS_LayerVector&) { zeq::formatSettings().decimalSeparator = QLatin1Char(','); },
     {"&O VODOVOD 1", "&L P 10.00 10.00 Z=12,50 K=83", "L 20.00 10.00"}},
    {"water_line_key_and_second_part",
     {{TGIS_ShapeType::Arc,
       96,
       1,
       0,
       1,
       {{pt(-10, -10), pt(-20, -10), pt(-30, -10)}, {pt(-5, -5), pt(-6, -6)}}}},
     {},
     {"&O VODOVOD 1", "&L P 10.00 10.00 K=83", "L 20.00 10.00", "L 30.00 10.00", "NL 5.00 5.00",
      "L 6.00 6.00"}},
    {"second_shape_of_object_line_and_point",
     {{TGIS_ShapeType::Arc, 96, 1, 0, 1, {{pt(-10, -10), pt(-20, -10)}}},
      {TGIS_ShapeType::Arc, 96, 1, 0, 1, {{pt(-30, -10), pt(-40, -10)}}},
      {TGIS_ShapeType::Point, 96, 1, 0, 1, {{pt(-50, -50)}}}},
     {},
     {"&O VODOVOD 1", "&L P 10.00 10.00 K=83", "L 20.00 10.00", "&L P 30.00 10.00 K=83", "L 40.00 10.00",
      "P 50.00 50.00"}},
    {"contour_in_height_mode_with_last_vertex",
     {{TGIS_ShapeType::Arc, 80, 250, 0, 1, {{pt(-10, -10), pt(-20, -10), pt(-30, -15)}}}},
     [](TGIS_LayerVGI& l, TGIS_LayerVector&) { l.setForceVysky(true); },
     {"&O VRSTEV 1", "", "&L P 10.00 10.00 Z=250.00", "L 20.00 10.00 Z=250.00", "L 30.00 15.00 Z=250.00"}},
    // Outside height mode a contour area's vertices without a height take the object's.
    {"contour_area_takes_the_object_height",
     {{TGIS_ShapeType::Polygon, 80, 250, 0, 0, {{pt(-10, -10), pt(-20, -10, 7), pt(-20, -20)}}}},
     {},
     {"&O VRSTEV 1", "&L P 10.00 10.00 Z=250.00 K=1", "L 20.00 10.00 Z=7.00", "L 20.00 20.00 Z=250.00",
      "L 10.00 10.00 Z=250.00"}},
    {"height_mode_without_heights_writes_nothing",
     {{TGIS_ShapeType::Arc, 96, 1, 0, 1, {{pt(-10, -10, 5), pt(-20, -10, 5)}}},
      {TGIS_ShapeType::Polygon, 3, 7, 0, 0, {square(-10, -10, 5)}}},
     [](TGIS_LayerVGI& l, TGIS_LayerVector&) { l.setForceVysky(true); },
     {}},
    {"height_mode_holds_all_records_back",
     {{TGIS_ShapeType::Arc, 49, 5, 0, 1, {{pt(-10, -10), pt(-20, -10)}}}},
     [](TGIS_LayerVGI& l, TGIS_LayerVector&) { l.setForceVysky(true); },
     {}},
    {"text_quote_and_line_break",
     {{TGIS_ShapeType::Point, 24, 12, 0, 2, {{pt(-400050, -1200050)}}}},
     [](TGIS_LayerVGI&, TGIS_LayerVector& src) { setOnly(src, "P_TEXT", TGIS_Variant("a'F=9\r&O X 1  b")); },
     {"&O RKN 1", "&A PARCIS=12.000", "&T 400050.00 1200050.00 'aF=9 &O X 1 b' D=5 F=1 H=1.6"}},
    {"empty_text_no_record",
     {{TGIS_ShapeType::Point, 24, 12, 0, 2, {{pt(-400050, -1200050)}}}},
     {},
     {"&O RKN 1", "&A PARCIS=12.000"}},
    {"blank_and_control_text_no_record",
     {{TGIS_ShapeType::Point, 24, 12, 0, 2, {{pt(-400050, -1200050)}}}},
     [](TGIS_LayerVGI&, TGIS_LayerVector& src) { setOnly(src, "P_TEXT", TGIS_Variant(" \t' \r\n ")); },
     {"&O RKN 1", "&A PARCIS=12.000"}},
};
// Names each body instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, VgiWriteBody, ::testing::ValuesIn(kBodies),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts and symbols: style by layer and options, rotation items.
struct StyleCase {
    // Names the test instance.
    const char* name;
    int hladina;
    int ptype;
    const char* value; // text or symbol number
    // The P_ANGLE value stored on the point.
    int angle;
    // The P_P5 value stored on the point.
    int p5;
    // Passed to setForceVytycenie.
    bool vytycenie;
    // The expected third line of the written file.
    const char* line;
};

class VgiWriteStyle : public VgiWriteTest, public ::testing::WithParamInterface<StyleCase> {};

// One point at (-400000.5, -1200000.25) gets P_TEXT when ptype is 2 and P_SYMBOL otherwise, and is
// exported with main attributes off. The file must then hold exactly four lines, the third being
// the text or symbol record.
TEST_P(VgiWriteStyle, Line) {
    const StyleCase& c = GetParam();
    TGIS_LayerVector src;
    TGIS_Shape* s =
        addShape(src, {TGIS_ShapeType::Point, c.hladina, 0, 0, c.ptype, {{pt(-400000.5, -1200000.25)}}});
    s->SetField(QLatin1String(c.ptype == 2 ? "P_TEXT" : "P_SYMBOL"), TGIS_Variant(c.value));
    s->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(int64_t(c.angle)));
    s->SetField(QStringLiteral("P_P5"), TGIS_Variant(int64_t(c.p5)));
    const QString path = exportTo(src, QStringLiteral("out.vgi"), [&](TGIS_LayerVGI& l) {
        l.setForceVytycenie(c.vytycenie);
        l.setZapisAtributyMain(false);
    });
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.value(2), QString::fromUtf8(c.line));
}

// Worked outcomes appear in these cases. For RKN, an angle of 30 gives no U item, while for the
// project parcel with the option it gives U=34 and D=0 instead of D=5. A zero angle still writes
// U=0 for a spot height. The 90 degree symbol 12 gets U=100, which is 90 degrees in gon, but
// symbol 45 gets no U. "a  \tb " becomes "a b ", keeping one trailing blank.
const StyleCase kStyles[] = {
    {"rkn_angle_without_option", 24, 2, "12", 30, 0, false, "&T 400000.50 1200000.25 '12' D=5 F=1 H=1.6"},
    {"project_parcel_with_option", 20, 2, "7", 30, 6, true,
     "&T 400000.50 1200000.25 '7' D=0 F=1 H=1.6 K=1 U=34"},
    {"project_parcel_without_option", 20, 2, "7", 30, 6, false,
     "&T 400000.50 1200000.25 '7' D=5 F=1 H=1.6 K=1"},
    {"spot_height_angle_zero", 81, 2, "312.5", 0, 0, false,
     "&T 400000.50 1200000.25 '312.5' D=8 F=2 H=1.5 K=1 U=0"},
    {"blanks_squeezed", 24, 2, "a  \tb ", 0, 0, false, "&T 400000.50 1200000.25 'a b ' D=5 F=1 H=1.6"},
    {"layer_form", 3, 2, "x", 0, 0, false, "&T 400000.50 1200000.25 'x' K=1 F=1 D=6 H=2.0"},
    {"symbol_45_no_rotation", 5, 3, "45", 90, 0, false, "&L P 400000.50 1200000.25 S=45"},
    {"symbol_rotation_in_gon", 5, 3, "12", 90, 0, false, "&L P 400000.50 1200000.25 S=12 U=100"},
    {"measured_point_symbol", 12, 3, "7", 0, 0, false, "&L P 400000.50 1200000.20 S=7 K=1 D=5"},
};
// Names each style instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, VgiWriteStyle, ::testing::ValuesIn(kStyles),
                         [](const auto& info) { return std::string(info.param.name); });

// The symbol record's X and Y follow the ',' separator; the fixture's TearDown puts '.' back.
TEST_F(VgiWriteTest, TextAndSymbolCoordinatesTakeTheDecimalSeparator) {
    zeq::formatSettings().decimalSeparator = QLatin1Char(',');
    TGIS_LayerVector src;
    addShape(src, {TGIS_ShapeType::Point, 5, 0, 0, 3, {{pt(-400000.5, -1200000.25)}}})
        ->SetField(QStringLiteral("P_SYMBOL"), TGIS_Variant("12"));
    const QString path =
        exportTo(src, QStringLiteral("out.vgi"), [](TGIS_LayerVGI& l) { l.setZapisAtributyMain(false); });
    EXPECT_EQ(linesOf(path).value(2), QStringLiteral("&L P 400000,50 1200000,25 S=12"));
}

// An ASCII text record is built as bytes (short texts in a line buffer, long ones in a string),
// any other through texts: all give the same line, with the layer's style items and either decimal
// separator.
TEST_F(VgiWriteTest, TextRecordSameForAsciiAndOtherTexts) {
    // One text is pure ASCII, one holds a non-ASCII character, and three are long ASCII texts of
    // 195, 201 and 604 characters, each ending in a run of blanks or a tab.
    const std::string texts[] = {"x  y", "\xC4\x8D  y", std::string(190, 'a').append("  \t b"),
                                 std::string(199, 'c').append(" d"), std::string(600, 'e').append("   f")};
    for (const char sep : {'.', ','}) {
        for (const std::string& t : texts) {
            const char* text = t.c_str();
            // The trace shows the separator, the first 20 bytes and the byte length, since the
            // full texts are too long to print.
            SCOPED_TRACE(std::string(1, sep).append(t, 0, 20).append(" ").append(std::to_string(t.size())));
            zeq::formatSettings().decimalSeparator = QLatin1Char(sep);
            TGIS_LayerVector src;
            addShape(src, {TGIS_ShapeType::Point, 3, 0, 0, 2, {{pt(-400000.5, -1200000.25)}}})
                ->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QString::fromUtf8(text)));
            const QString path = exportTo(src, QStringLiteral("out.vgi"),
                                          [](TGIS_LayerVGI& l) { l.setZapisAtributyMain(false); });
            // simplified() trims and collapses every whitespace run to one blank, as the writer is
            // expected to. Replacing '.' across the whole line also changes the style item, so
            // with ',' the line ends "H=2,0"; the texts themselves hold no '.'.
            const QString expected = QStringLiteral("&T 400000.50 1200000.25 '%1' K=1 F=1 D=6 H=2.0")
                                         .arg(QString::fromUtf8(text).simplified())
                                         .replace(QLatin1Char('.'), QLatin1Char(sep));
            EXPECT_EQ(linesOf(path).value(2), expected);
        }
    }
}

// A polygon written with a layer of surveyed points: a vertex on a point takes its height and
// number items, the others none.
TEST_F(VgiWriteTest, PolygonVerticesTakeHeightsFromAPointLayer) {
    TGIS_LayerVector src, points;
    TGIS_Shape* s = addShape(src, {TGIS_ShapeType::Polygon, 3, 5, 0, 0, {square(-100, -200, 10)}});
    // The surveyed point lies 0.03 and 0.02 from the polygon vertex (-90, -200), yet the written
    // line keeps the vertex's own coordinates, 90.00 200.00.
    TGIS_Shape* p = addShape(points, {TGIS_ShapeType::Point, 3, 12, 0, 4, {{pt(-90.03, -200.02)}}});
    // The expected Z=310.50, B=070012 and C=0003 on that vertex come from this point's P_Z 310.5,
    // P_CAST 7, P_CISLO 12 and P_DIEL 3.
    p->SetField(QStringLiteral("P_Z"), TGIS_Variant(310.5));
    p->SetField(QStringLiteral("P_CAST"), TGIS_Variant(int64_t(7)));
    p->SetField(QStringLiteral("P_DIEL"), TGIS_Variant(int64_t(3)));
    TGIS_LayerVGI layer;
    layer.setZapisAtributyMain(false);
    vgi::TVastorObjektEntity key;
    key.Hladina = 3;
    key.Cislo = 5;
    EXPECT_EQ(QString::fromLatin1(writtenGeometry(layer, s, key, &points)),
              QStringLiteral("&L P 100.00 200.00 K=1\r\nL 90.00 200.00 Z=310.50 B=070012 C=0003\r\n"
                             "L 90.00 190.00\r\nL 100.00 190.00\r\nL 100.00 200.00\r\n"));
}

// The geometry writer on its own leaves out a polygon smaller than the minimal area, as the
// export does: a 2 m square (4 m2) against a minimum above and below it.
TEST_F(VgiWriteTest, TheGeometryWriterLeavesOutAPolygonBelowTheMinimalArea) {
    // The square's area is 4, so the 4.5 minimum must leave the output empty and the 3.5 minimum
    // must write it.
    for (const double minimum : {4.5, 3.5}) {
        SCOPED_TRACE(minimum);
        TGIS_LayerVector src;
        TGIS_Shape* s = addShape(src, {TGIS_ShapeType::Polygon, 3, 5, 0, 0, {square(-100, -200, 2)}});
        TGIS_LayerVGI layer;
        layer.setZapisAtributyMain(false);
        layer.setMinimalnaVymera(minimum);
        vgi::TVastorObjektEntity key;
        key.Hladina = 3;
        key.Cislo = 5;
        const QByteArray written = writtenGeometry(layer, s, key);
        EXPECT_EQ(written.isEmpty(), minimum > 4) << written.toStdString();
    }
}

// Points and multipoints, written by writeGeometry only (the driver does not export them): in
// height mode with their height and the "S=1" item, a point without a height left out.
TEST_F(VgiWriteTest, PointsThroughTheGeometryWriter) {
    // One point case: height drives setForceVysky, and lines is the exact expected output, empty
    // when nothing is written.
    struct Case {
        const char* name;
        TGIS_ShapeType type;
        bool height;
        std::vector<TGIS_Point3D> points;
        const char* lines;
    };
    // In height mode each point gets "S=1" after its height, and a point with no height writes
    // nothing. In a multipoint the first point opens with "&L P" and the next ones use "P".
    const Case cases[] = {
        {"point", TGIS_ShapeType::Point, false, {pt(-10, -20, 5)}, "&L P 10.00 20.00 Z=5.00\r\n"},
        {"point_height_mode",
         TGIS_ShapeType::Point,
         true,
         {pt(-10, -20, 5)},
         "&L P 10.00 20.00 Z=5.00 S=1\r\n"},
        {"point_without_height", TGIS_ShapeType::Point, true, {pt(-10, -20)}, ""},
        {"multipoint_height_mode",
         TGIS_ShapeType::MultiPoint,
         true,
         {pt(-10, -20, 5), pt(-11, -21, 6)},
         "&L P 10.00 20.00 Z=5.00 S=1\r\nP 11.00 21.00 Z=6.00 S=1\r\n"},
        {"multipoint",
         TGIS_ShapeType::MultiPoint,
         false,
         {pt(-10, -20), pt(-11, -21)},
         "&L P 10.00 20.00\r\nP 11.00 21.00\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_LayerVector src;
        // All points of a case form a single part of one shape.
        TGIS_Shape* s = addShape(src, {c.type, 3, 1, 0, 4, {c.points}});
        TGIS_LayerVGI layer;
        layer.setForceVysky(c.height);
        layer.setZapisAtributyMain(false);
        vgi::TVastorObjektEntity key;
        key.Hladina = 3;
        key.TypObjektu = TTypObjektu::TypObjektuBod;
        EXPECT_EQ(QString::fromLatin1(writtenGeometry(layer, s, key)), QString::fromLatin1(c.lines));
    }
}

// The circle writer, reached only by its own callers.
TEST_F(VgiWriteTest, CircleInsideSlovakiaOnly) {
    // x at exactly -127500 writes nothing, while a hundredth further out, at -127500.01, writes
    // the circle.
    struct Case {
        double x;
        bool written;
    } cases[] = {{-127500, false}, {-127500.01, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TGIS_LayerVector src;
        TGIS_Shape* s = addShape(src, {TGIS_ShapeType::Point, 9, 1, 0, 5, {{pt(c.x, -1200000)}}});
        TGIS_LayerVGI layer;
        TGIS_MemoryStream ms(QByteArray(), 1250);
        vgi::TVastorObjektEntity key;
        key.Hladina = 9;
        key.TypObjektu = TTypObjektu::TypObjektuKruznica;
        // doCircle is called directly on a fresh stream, so its output is compared byte for byte
        // with no header.
        layer.doCircle(ms, s, 0, key);
        ms.Close();
        EXPECT_EQ(QString::fromLatin1(ms.data()),
                  c.written ? QStringLiteral("&O CIRCLE 0\r\n&L P 127500.01 1200000.00 S=428\r\n")
                            : QString());
    }
}

} // namespace
