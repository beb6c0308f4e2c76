// The SHP export read back by GDAL: field kinds and widths, P_AREA against GDAL's own area, the code
// page through the .cpg, and the replacement of the files only when the export is complete.
#include "formats/gis_layer_shp.h"
#include "tests/giskit/giskit_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// True only when Python can import GDAL's ogr module; the GDAL read-backs skip without it.
bool haveOgr() {
    return runPython(QStringLiteral("from osgeo import ogr")).exitCode == 0;
}

// A parcel layer: a square with a hole, a plain rectangle, a triangle listed clockwise.
void fillParcels(TGIS_LayerVector& src) {
    src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 40, 0);
    // The outer ring is listed closed and the hole open; 10 × 10 m less the 2 × 2 m hole is 96 m²,
    // the area expected back.
    TGIS_Shape* a =
        addShape(src, TGIS_ShapeType::Polygon,
                 {{{-400000, -1200000},
                   {-399990, -1200000},
                   {-399990, -1199990},
                   {-400000, -1199990},
                   {-400000, -1200000}},
                  {{-399996, -1199996}, {-399994, -1199996}, {-399994, -1199994}, {-399996, -1199994}}});
    a->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QStringLiteral("Ľubovnianska č. 12 ťažká")));
    a->SetField(QStringLiteral("P_KU"), TGIS_Variant(803171));
    // A value beyond 32 bits, for the Integer64 column of width 12.
    a->SetField(QStringLiteral("P_CISLO"), TGIS_Variant(int64_t(85123400012LL)));
    a->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(1.5708));
    // A boolean, read back from the one-character column as "T".
    a->SetField(QStringLiteral("P_P1"), TGIS_Variant(true));
    a->SetField(QStringLiteral("POPIS"), TGIS_Variant(QStringLiteral("záhrada")));
    // A rectangle of 10 × 5 m, area 50.
    TGIS_Shape* b =
        addShape(src, TGIS_ShapeType::Polygon,
                 {{{-399980, -1200000}, {-399970, -1200000}, {-399970, -1199995}, {-399980, -1199995}}});
    b->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(QStringLiteral("orná pôda")));
    // A right triangle with legs of 10 m, listed clockwise; it must still come back with the
    // positive area 50.
    addShape(src, TGIS_ShapeType::Polygon, {{{-399960, -1200000}, {-399960, -1199990}, {-399950, -1200000}}});
}

// Prints each field's name, type, width and precision, then for each feature its FID, the stored
// P_AREA, GDAL's own area and three values; the areas come before any text, so a split on spaces
// finds them at positions 2 and 3.
const char* const kDump = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
d = lyr.GetLayerDefn()
for i in range(d.GetFieldCount()):
    f = d.GetFieldDefn(i)
    print("FIELD %s %s %d %d" % (f.GetName(), f.GetFieldTypeName(f.GetType()), f.GetWidth(), f.GetPrecision()))
for feat in lyr:
    g = feat.GetGeometryRef()
    print("FEAT %d %.6f %.6f %s|%s|%s" % (feat.GetFID(), feat.GetField("P_AREA"), g.GetArea(),
          feat.GetField("P_TEXT"), feat.GetField("P_CISLO"), feat.GetField("P_P1")))
)PY";

} // namespace

TEST(ShpExport, ReadBackByGdal) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    TGIS_LayerVector src;
    fillParcels(src);
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("parcely.shp")));
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);

    // Temporary files are gone, the .cpg names the layer's code page.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"parcely.cpg", "parcely.dbf", "parcely.shp", "parcely.shx"}));
    QFile cpg(dir.filePath(QStringLiteral("parcely.cpg")));
    ASSERT_TRUE(cpg.open(QIODevice::ReadOnly));
    // No code page was set, so the .cpg holds the layer's default 1250.
    EXPECT_EQ(cpg.readAll(), QByteArray("1250"));

    const ProcessResult r = runPython(QString::fromLatin1(kDump), {shp.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The 22 P_ fields come first, in this order, then the source's own POPIS.
    const QStringList expectedFields = {
        "FIELD P_KU Integer 6 0",       "FIELD P_HLADINA Integer 5 0", "FIELD P_KOD Integer 5 0",
        "FIELD P_CISLO Integer64 12 0", "FIELD P_CAST Integer64 12 0", "FIELD P_DIEL Integer64 12 0",
        "FIELD P_TEXT String 32 0",     "FIELD P_TEMP Integer64 12 0", "FIELD P_SYMBOL Integer 5 0",
        "FIELD P_TYPE Integer 5 0",     "FIELD P_ANGLE Real 12 4",     "FIELD P_HEIGHT Real 12 4",
        "FIELD P_WORK Real 12 4",       "FIELD P_AREA Real 12 4",      "FIELD P_Z Real 12 4",
        "FIELD P_P1 String 1 0",        "FIELD P_P2 String 1 0",       "FIELD P_P3 String 1 0",
        "FIELD P_P4 Integer64 12 0",    "FIELD P_P5 Integer64 12 0",   "FIELD P_E String 32 0",
        "FIELD P_Q Integer64 12 0",     "FIELD POPIS String 40 0",
    };
    // 23 field lines plus one line for each of the three features.
    ASSERT_GE(lines.size(), expectedFields.size() + 3);
    EXPECT_EQ(lines.mid(0, expectedFields.size()), expectedFields);
    const QStringList feats = lines.mid(expectedFields.size());
    ASSERT_EQ(feats.size(), 3);
    for (const QString& f : feats) {
        const QStringList p = f.split(QLatin1Char(' '));
        // p[0] is "FEAT" and p[1] the FID.
        EXPECT_EQ(p[2], p[3]) << f.toStdString(); // P_AREA equals GDAL's own area
    }
    // FID 0 is the square with the hole; P_P1 set to true is read back as "T".
    EXPECT_TRUE(feats[0].startsWith(
        QStringLiteral("FEAT 0 96.000000 96.000000 Ľubovnianska č. 12 ťažká|85123400012|T")))
        << feats[0].toStdString();
    EXPECT_TRUE(feats[1].contains(QStringLiteral(" 50.000000 50.000000 orná pôda|")));
    EXPECT_TRUE(feats[2].contains(QStringLiteral(" 50.000000 50.000000 ")));

    // The source keeps the areas; the SHP layer stands for the written file.
    EXPECT_DOUBLE_EQ(src.GetShape(1)->GetField(QStringLiteral("P_AREA")).toFloat(), 96.0);
    ASSERT_EQ(shp.Items(), 3);
    // The accented text survives the code page, and the source's POPIS is written beside the P_
    // fields.
    EXPECT_EQ(shp.GetShape(1)->GetField(QStringLiteral("P_TEXT")).toString(),
              QStringLiteral("Ľubovnianska č. 12 ťažká"));
    EXPECT_EQ(shp.GetShape(1)->GetField(QStringLiteral("POPIS")).toString(), QStringLiteral("záhrada"));
    EXPECT_DOUBLE_EQ(shp.GetShape(1)->Area(), 96.0);
    EXPECT_EQ(shp.CodePage(), 1250);
}

TEST(ShpExport, OgrinfoShowsTheFieldsAndNoAreaDiffers) {
    QTemporaryDir dir;
    TGIS_LayerVector src;
    fillParcels(src);
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("out.shp")));
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    // -so prints only the summary of layer "out", named after out.shp.
    const ProcessResult so = runProcess(QStringLiteral("ogrinfo"), {"-ro", "-so", shp.Path(), "out"});
    // A negative exit code is taken to mean the tool is missing; the export itself has already
    // run.
    if (so.exitCode < 0)
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    ASSERT_EQ(so.exitCode, 0) << so.err.toStdString();
    for (const char* line : {"P_KU: Integer (6.0)", "P_CISLO: Integer64 (12.0)", "P_ANGLE: Real (12.4)",
                             "P_TEXT: String (32.0)", "P_AREA: Real (12.4)", "Feature Count: 3"})
        EXPECT_TRUE(so.out.contains(QLatin1String(line))) << line;
    // OGR_GEOM_AREA is GDAL's computed area; the query lists only features whose P_AREA differs
    // from it by more than 1e-6, and ogrinfo prints "OGRFeature" for each, so none may appear.
    const ProcessResult diff = runProcess(
        QStringLiteral("ogrinfo"),
        {"-ro", "-q", "-sql",
         "SELECT FID, P_AREA, OGR_GEOM_AREA AS A FROM out WHERE ABS(P_AREA - OGR_GEOM_AREA) > 1e-6",
         shp.Path()});
    ASSERT_EQ(diff.exitCode, 0) << diff.err.toStdString();
    EXPECT_FALSE(diff.out.contains(QLatin1String("OGRFeature"))) << diff.out.toStdString();
}

TEST(ShpExport, CodePageOfTheLayerGoesIntoTheCpgAndTheTable) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    TGIS_LayerVector src;
    fillParcels(src);
    // Each code page gets its own file, cp852.shp and cp65001.shp, so the exports do not replace
    // each other.
    for (int cp : {852, 65001}) {
        SCOPED_TRACE(cp);
        TGIS_LayerSHP shp;
        shp.setCodePage(cp);
        shp.setPath(dir.filePath(QStringLiteral("cp%1.shp").arg(cp)));
        // All three source shapes are polygons, so the Polygon filter keeps every one.
        shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Polygon, QString(), false);
        const ProcessResult r = runPython(QString::fromLatin1(kDump), {shp.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // GDAL reading the accented text back unchanged shows that the table's bytes and the .cpg
        // agree.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Ľubovnianska č. 12 ťažká|"))) << r.out.toStdString();
    }
}

TEST(ShpExport, TruncatedExportWritesTheCutShapeWithTheWholeArea) {
    QTemporaryDir dir;
    TGIS_LayerVector src;
    addShape(src, TGIS_ShapeType::Polygon, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("cut.shp")));
    // The extent covers the left half of the 10 × 10 square and true asks for shapes cut to it:
    // the written shape has 50 m² while P_AREA keeps the whole 100.
    shp.ImportLayer(&src, TGIS_Extent{0, 0, 5, 10}, TGIS_ShapeType::Unknown, QString(), true);
    ASSERT_EQ(shp.Items(), 1);
    EXPECT_NEAR(shp.GetShape(1)->Area(), 50.0, 1e-9);
    EXPECT_DOUBLE_EQ(shp.GetShape(1)->GetField(QStringLiteral("P_AREA")).toFloat(), 100.0);
}

TEST(ShpExport, AFailedOrStoppedExportLeavesTheOldFilesAndNoTemporaryOnes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.shp"));
    TGIS_LayerVector src;
    fillParcels(src);
    {
        // The first layer lives only inside this block, ending before the later exports write to
        // the same path.
        TGIS_LayerSHP shp;
        shp.setPath(path);
        shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    }
    QFile f(dir.filePath(QStringLiteral("a.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // Stopped by the busy event.
    TGIS_LayerVector many;
    // 150 points; the busy event below asks to stop on every call, so the export stops at its
    // first progress report.
    for (int i = 0; i < 150; ++i)
        addShape(many, TGIS_ShapeType::Point, {{{double(i), 0}}});
    TGIS_LayerSHP stop;
    stop.setPath(path);
    stop.BusyEvent = [](TGIS_Layer*, int64_t, int64_t, bool& abort) { abort = true; };
    stop.ImportLayer(&many, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);

    // Failed: a value that does not convert to its field's kind.
    TGIS_LayerSHP failing;
    failing.setPath(path);
    // A numeric POPIS column is set up on the target before the import; the source's POPIS holds
    // text such as "záhrada", which cannot convert, so the import throws.
    failing.AddField(QStringLiteral("POPIS"), TGIS_FieldType::Number, 10, 0); // the source has text here
    EXPECT_THROW(failing.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false),
                 EGIS_Exception);

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Neither the stop nor the failure changed the table.
    EXPECT_EQ(f.readAll(), before);
    // No temporary file and no backup such as a.~dbf is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.cpg", "a.dbf", "a.shp", "a.shx"}));

    // A second complete export keeps the first as the backup.
    TGIS_LayerSHP again;
    again.setPath(path);
    again.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    // The previous files are kept under names with a tilde before the extension: a.~dbf and
    // a.~shp.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.~dbf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.~shp"))));
}

TEST(ShpExport, WideValuesWidenTheirColumnInsteadOfBeingCut) {
    QTemporaryDir dir;
    TGIS_LayerVector src;
    // 2500 ha: 25 000 000 m2 does not fit 12.4.
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Polygon, {{{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}}});
    // "dlhý popis " five times makes 55 characters, over P_TEXT's width of 32.
    const QString longText = QStringLiteral("dlhý popis ").repeated(5);
    s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(longText));
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("w.shp")));
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    ASSERT_EQ(shp.Items(), 1);
    EXPECT_DOUBLE_EQ(shp.GetShape(1)->GetField(QStringLiteral("P_AREA")).toFloat(), 25000000.0);
    // The text comes back whole, apart from its trailing space.
    EXPECT_EQ(shp.GetShape(1)->GetField(QStringLiteral("P_TEXT")).toString(), longText.trimmed());
}

TEST(ShpExport, ColumnsWiderThanTheUsualLimitKeepTheirWidth) {
    // GDAL writes real fields as N(24,15); such a column must not be narrowed below its own width,
    // or every value from 10000 up no longer fits and the export fails.
    struct Case {
        const char* name;
        TGIS_FieldType type;
        int width, decimals;
        TGIS_Variant value;
    };
    const Case cases[] = {
        {"VYMERA", TGIS_FieldType::Number, 24, 15, TGIS_Variant(123456.5)},
        {"OBJEM", TGIS_FieldType::Float, 24, 15, TGIS_Variant(-98765.25)},
        // Above 2^53 an integer does not survive a trip through a double.
        {"KOD", TGIS_FieldType::Number, 20, 0, TGIS_Variant(int64_t(1234567890123456789LL))},
    };
    QTemporaryDir dir;
    TGIS_LayerVector src;
    for (const Case& c : cases)
        src.AddField(QString::fromLatin1(c.name), c.type, c.width, c.decimals);
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{1, 2}}});
    for (const Case& c : cases)
        s->SetField(QString::fromLatin1(c.name), c.value);
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("wide.shp")));
    ASSERT_NO_THROW(shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false));
    ASSERT_EQ(shp.Items(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = shp.FindField(QString::fromLatin1(c.name));
        ASSERT_GE(i, 0);
        // Width and decimals read back from the written file equal the source's: 24 and 15, or 20
        // and 0.
        EXPECT_EQ(shp.FieldInfo(i).Width, c.width);
        EXPECT_EQ(shp.FieldInfo(i).Decimal, c.decimals);
        // Compared as text, so the large integer is checked digit by digit.
        EXPECT_EQ(shp.GetShape(1)->GetField(QString::fromLatin1(c.name)).toString(), c.value.toString());
    }
}

TEST(ShpExport, DatesSurviveTheRoundTrip) {
    QTemporaryDir dir;
    TGIS_LayerVector src;
    // A date column of width 8, the size a DBF date takes.
    src.AddField(QStringLiteral("ZAPIS"), TGIS_FieldType::Date, 8, 0);
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{1, 2}}});
    s->SetField(QStringLiteral("ZAPIS"), TGIS_Variant(QDateTime(QDate(2024, 1, 15), QTime(0, 0))));
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("d.shp")));
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    ASSERT_EQ(shp.Items(), 1);
    // The layer itself reads back the same day, with the time of midnight dropped.
    EXPECT_EQ(shp.GetShape(1)->GetField(QStringLiteral("ZAPIS")).toDateTime().date(), QDate(2024, 1, 15));
    const ProcessResult r = runProcess(QStringLiteral("ogrinfo"), {"-ro", "-al", "-q", shp.Path()});
    if (r.exitCode < 0)
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    // ogrinfo prints the date with slashes.
    EXPECT_TRUE(r.out.contains(QLatin1String("ZAPIS (Date) = 2024/01/15"))) << r.out.toStdString();
}

TEST(ShpExport, LongFieldNamesSurviveASecondSave) {
    // The table holds the name cut to 10 characters; saving the layer again must write the values
    // under that column once more, not an empty column beside a renamed copy.
    QTemporaryDir dir;
    TGIS_LayerVector src;
    // 13 characters, more than the 10 a DBF column name can hold; the table keeps "POPIS_PARC".
    src.AddField(QStringLiteral("POPIS_PARCELY"), TGIS_FieldType::String, 40, 0);
    TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{1, 2}}});
    s->SetField(QStringLiteral("POPIS_PARCELY"), TGIS_Variant(QStringLiteral("záhrada")));
    const QString path = dir.filePath(QStringLiteral("l.shp"));
    TGIS_LayerSHP shp;
    shp.setPath(path);
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    // A second save of the same layer, which must reuse the cut column.
    shp.SaveData();

    TGIS_LayerSHP reread;
    reread.setPath(path);
    reread.Open();
    ASSERT_EQ(reread.Items(), 1);
    // "POPIS_PAR1" would be a renamed second column; it must not exist.
    EXPECT_EQ(reread.FindField(QStringLiteral("POPIS_PAR1")), -1);
    EXPECT_EQ(reread.GetShape(1)->GetField(QStringLiteral("POPIS_PARC")).toString(),
              QStringLiteral("záhrada"));
}

// Z and M survive in the file and every ring is closed, as GDAL reads them: a polygon listed open
// with heights and measures, and a line with its own.
TEST(ShpExport, HeightsMeasuresAndClosedRingsAsGdalReadsThem) {
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    struct Case {
        TGIS_ShapeType type;
        const char* file;
        const char* expected;
        bool heights = true; // false: every Z 0, the measures alone
    } const cases[] = {
        {TGIS_ShapeType::Polygon, "poly.shp", "POLYGON 5 closed 12.5 3.0"},
        {TGIS_ShapeType::Arc, "line.shp", "LINESTRING 3 open 12.5 3.0"},
        {TGIS_ShapeType::Arc, "measured.shp", "LINESTRING 3 open 0.0 3.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TGIS_LayerVector src;
        // A shape that carries both heights and measures.
        TGIS_Shape* s = src.CreateShape(c.type, TGIS_DimensionType::XYZM);
        // The part and its points are added between Lock and Unlock.
        s->Lock(TGIS_Lock::Projection);
        s->AddPart();
        // A polygon gets four points listed open and must come back with five, closed; a line gets
        // three and stays open.
        const int n = c.type == TGIS_ShapeType::Polygon ? 4 : 3;
        const TGIS_Point3D pts[] = {{0, 0, 12.5, 3}, {10, 0, 13, 4}, {10, 10, 14, 5}, {0, 10, 15, 6}};
        for (int i = 0; i < n; ++i)
            s->AddPoint3D({pts[i].X, pts[i].Y, c.heights ? pts[i].Z : 0, pts[i].M});
        s->Unlock();
        TGIS_LayerSHP shp;
        shp.setPath(dir.filePath(QLatin1String(c.file)));
        shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        // The script prints the geometry name, the point count of the first ring or of the line,
        // whether the first and last points match, and the Z and M of the first point.
        const ProcessResult r =
            runPython(QStringLiteral(
                          "import sys\nfrom osgeo import ogr\n"
                          "ds = ogr.Open(sys.argv[1])\n"
                          "f = ds.GetLayer(0).GetNextFeature()\n"
                          "g = f.GetGeometryRef()\n"
                          "p = g.GetGeometryRef(0) if g.GetGeometryName() == 'POLYGON' else g\n"
                          "n = p.GetPointCount()\n"
                          "print(g.GetGeometryName(), n, 'closed' if p.GetPoint(0) == p.GetPoint(n - 1) else "
                          "'open', p.GetZ(0), p.GetM(0))"),
                      {shp.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QLatin1String(c.expected));
    }
}

TEST(ShpExport, ValuesComeFromTheSourcesFieldOfTheColumnsName) {
    // A deleted field in the source moves the later ones: the shapefile's column of a name is not
    // at the source's index of that name.
    if (!haveOgr())
        GTEST_SKIP() << "python3-gdal is not installed";
    QTemporaryDir dir;
    TGIS_LayerVector src;
    src.AddField(QStringLiteral("STARY"), TGIS_FieldType::String, 10, 0);
    src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 10, 0);
    src.AddField(QStringLiteral("KOD"), TGIS_FieldType::Number, 6, 0);
    for (int i = 0; i < 2; ++i) {
        TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{-400000.0 - i, -1200000}}});
        s->SetField(QStringLiteral("STARY"), TGIS_Variant(QStringLiteral("zmazany")));
        s->SetField(QStringLiteral("POPIS"), TGIS_Variant(QStringLiteral("bod %1").arg(i + 1)));
        s->SetField(QStringLiteral("KOD"), TGIS_Variant(int64_t(40 + i)));
    }
    // Deleting STARY after the values are set moves POPIS and KOD one place down in the source.
    src.DeleteField(QStringLiteral("STARY"));
    TGIS_LayerSHP shp;
    shp.setPath(dir.filePath(QStringLiteral("body.shp")));
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    // Field indexes from 22 skip the 22 P_ fields and leave only the source's columns; STARY must
    // be gone and each value must sit under its own name.
    const ProcessResult r = runPython(QStringLiteral(R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
lyr = ds.GetLayer(0)
d = lyr.GetLayerDefn()
print(",".join(d.GetFieldDefn(i).GetName() for i in range(22, d.GetFieldCount())))
for f in lyr:
    print("%s|%s" % (f.GetField("POPIS"), f.GetField("KOD")))
)PY"),
                                      {shp.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"POPIS,KOD", "bod 1|40", "bod 2|41"}));
}
