// The values of the SHP export's table: each column as wide as its widest value wherever that
// stands, reals with their column's decimals, the records byte for byte as shapelib's own typed
// writers give them, texts cut at a character, and values that no column can hold refused with
// the file, field, shape and value. The table is read back by a reader of its own (Python).
#include "formats/gis_layer_shp.h"
#include "platform/core/code_page.h"
#include "tests/giskit/giskit_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <shapefil.h>

namespace {

// The table's fields and each record's raw field texts, decoded in the code page argv[2]
// (strictly: a character cut in two fails the read).
const char* const kDbfDump = R"PY(
import sys, struct
data = open(sys.argv[1], 'rb').read()
nrec, hlen, rlen = struct.unpack('<IHH', data[4:12])
fields = []
pos = 32
while data[pos] != 0x0D:
    name = data[pos:pos + 11].split(b'\0')[0].decode('latin-1')
    fields.append((name, chr(data[pos + 11]), data[pos + 16], data[pos + 17]))
    pos += 32
for f in fields:
    print('FIELD %s %s %d %d' % f)
for r in range(nrec):
    rec = data[hlen + r * rlen:hlen + (r + 1) * rlen]
    off, vals = 1, []
    for (n, t, w, d) in fields:
        vals.append(rec[off:off + w].decode(sys.argv[2]))
        off += w
    print('REC|' + '|'.join(vals))
)PY";

// Holds what kDbfDump prints. Each entry of fields is one "NAME type width decimals" line, and
// each entry of records is one record's raw column texts. An empty error means the script ran and
// its output was parsed.
struct Dump {
    QStringList fields;               // "NAME type width decimals"
    std::vector<QStringList> records; // raw texts by column
    QString error;
    // The lookup matches the first space-separated word of each field line exactly. The script
    // prints field lines and record values in the same column order, so the index it returns
    // serves both fields and every list in records. It returns -1 when no column has that name.
    int column(const QString& name) const {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].section(QLatin1Char(' '), 0, 0) == name)
                return i;
        return -1;
    }
    // Returns the whole field line, or an empty QString when the column is absent. A comparison
    // with an expected line then fails instead of indexing out of range.
    QString field(const QString& name) const {
        const int i = column(name);
        return i < 0 ? QString() : fields[i];
    }
};

// Runs the dump script on one .dbf with a Python codec name. On a nonzero exit it keeps only
// stderr in error and returns no fields or records. Strict decoding fails on a character cut in
// two, so that case ends here.
Dump dumpDbf(const QString& dbf, const char* encoding) {
    Dump d;
    const ProcessResult r = runPython(QString::fromLatin1(kDbfDump), {dbf, QLatin1String(encoding)});
    if (r.exitCode != 0) {
        d.error = r.err;
        return d;
    }
    // Lines are sorted by their prefix and the prefix is dropped: six characters for "FIELD " and
    // four for "REC|". Any other line is ignored.
    for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("FIELD ")))
            d.fields << line.mid(6);
        else if (line.startsWith(QLatin1String("REC|")))
            d.records.push_back(line.mid(4).split(QLatin1Char('|')));
    }
    return d;
}

// The dump needs only Python's standard library, so these tests skip only when python3 itself is
// missing, not GDAL.
bool havePython() {
    return runPython(QStringLiteral("import struct")).exitCode == 0;
}

// Exports src over the whole world into a shapefile at path, in the given code page (1250 unless
// stated). It returns the table's path by swapping the last four characters, so "w.shp" gives
// "w.dbf".
QString exportTo(TGIS_LayerVector& src, const QString& path, int codePage = 1250) {
    TGIS_LayerSHP shp;
    shp.setCodePage(codePage);
    shp.setPath(path);
    shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
    return path.chopped(4) + QStringLiteral(".dbf");
}

// A file that cannot be opened gives an empty array, so comparing it against real content fails.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The widest value of each kind stands in the middle: a width from the first value, or one short
// of the longest text, gives another header and cuts that value.
TEST(ShpValues, EachColumnIsAsWideAsItsWidestValueWhereverItStands) {
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        int codePage;
        const char* encoding;
        QStringList expectedFields;
        QStringList middleValues; // the second record's texts of the four columns
    };
    // Widths come from the middle values' byte lengths. Take "čučoriedka": it is 10 bytes in
    // cp1250, but in UTF-8 each of its two č takes 2 bytes, giving 12. "-123456789.2500" is 15
    // characters with the column's 4 decimals.
    const Case cases[] = {
        {1250,
         "cp1250",
         {"CISLO N 9 0", "VYMERA N 15 4", "POPIS C 16 0", "NAZOV C 10 0"},
         {"123456789", "-123456789.2500", "abcdefghijklmnop", "čučoriedka"}},
        {65001,
         "utf-8",
         {"CISLO N 9 0", "VYMERA N 15 4", "POPIS C 16 0", "NAZOV C 12 0"},
         {"123456789", "-123456789.2500", "abcdefghijklmnop", "čučoriedka"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        QTemporaryDir dir;
        TGIS_LayerVector src;
        // The declared widths (5, 12, 10, 4) are narrower than the values, so the expected widths
        // can only come from the values. The declared decimals still decide VYMERA's 4.
        src.AddField(QStringLiteral("CISLO"), TGIS_FieldType::Number, 5, 0);
        src.AddField(QStringLiteral("VYMERA"), TGIS_FieldType::Number, 12, 4);
        src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 10, 0);
        src.AddField(QStringLiteral("NAZOV"), TGIS_FieldType::String, 4, 0);
        const struct {
            int64_t cislo;
            double vymera;
            const char* popis;
            const char* nazov;
        } rows[] = {{1, 1.5, "ab", "a"},
                    {123456789, -123456789.25, "abcdefghijklmnop", "čučoriedka"},
                    {-7, 2, "x", ""}};
        for (const auto& r : rows) {
            TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{1, 2}}});
            s->SetField(QStringLiteral("CISLO"), TGIS_Variant(r.cislo));
            s->SetField(QStringLiteral("VYMERA"), TGIS_Variant(r.vymera));
            s->SetField(QStringLiteral("POPIS"), TGIS_Variant(QString::fromUtf8(r.popis)));
            s->SetField(QStringLiteral("NAZOV"), TGIS_Variant(QString::fromUtf8(r.nazov)));
            // P_ANGLE is set on each shape. For the middle row -123456789.25 / 1e8 =
            // -1.2345678925, and four decimals give -1.2346.
            s->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(r.vymera / 1e8));
        }
        const Dump d = dumpDbf(exportTo(src, dir.filePath(QStringLiteral("w.shp")), c.codePage), c.encoding);
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        ASSERT_EQ(d.records.size(), 3u);
        QStringList fields, middle;
        // Record texts are padded to the column width, so they are trimmed before comparing.
        // value() gives an empty string if the column is missing.
        for (const char* name : {"CISLO", "VYMERA", "POPIS", "NAZOV"}) {
            fields << d.field(QLatin1String(name));
            middle << d.records[1].value(d.column(QLatin1String(name))).trimmed();
        }
        EXPECT_EQ(fields, c.expectedFields);
        EXPECT_EQ(middle, c.middleValues);
        // Numbers right-aligned with the column's decimals, texts left-aligned.
        const int vymera = d.column(QStringLiteral("VYMERA")), popis = d.column(QStringLiteral("POPIS"));
        ASSERT_GE(vymera, 0);
        ASSERT_GE(popis, 0);
        // Fifteen wide with four decimals: 1.5 becomes "1.5000" behind nine spaces.
        EXPECT_EQ(d.records[0][vymera], QStringLiteral("         1.5000"));
        EXPECT_EQ(d.records[2][vymera], QStringLiteral("         2.0000"));
        // The width-9 CISLO column right-aligns 1 behind eight spaces.
        EXPECT_EQ(d.records[0][d.column(QStringLiteral("CISLO"))], QStringLiteral("        1"));
        // Texts are left-aligned and padded with spaces to the column's 16.
        EXPECT_EQ(d.records[2][popis], QStringLiteral("x               "));
        // The 22 fields' reals keep their own four decimals.
        EXPECT_EQ(d.field(QStringLiteral("P_ANGLE")), QStringLiteral("P_ANGLE N 12 4"));
        EXPECT_EQ(d.records[1][d.column(QStringLiteral("P_ANGLE"))], QStringLiteral("     -1.2346"));
    }
}

// The plain road beside ours: the same values through shapelib's typed writers into a table of
// the same columns must give the same bytes, for every kind of value and null.
TEST(ShpValues, RecordsAreTheBytesOfShapelibsOwnWriters) {
    // Covers single-byte code pages 1250 and 852 and UTF-8 (65001), so both the text encoding and
    // the code page header bytes are compared.
    for (const int codePage : {1250, 852, 65001}) {
        SCOPED_TRACE(codePage);
        QTemporaryDir dir;
        TGIS_LayerVector src;
        src.AddField(QStringLiteral("OBJEM"), TGIS_FieldType::Float, 24, 15);
        src.AddField(QStringLiteral("KOD"), TGIS_FieldType::Number, 10, 0);
        src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 20, 0);
        // A fixed seed keeps the 300 records the same on every run.
        std::mt19937_64 rng(3);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const QString texts[] = {QStringLiteral("orná pôda"), QStringLiteral("Ľubovnianska č. 12"), QString(),
                                 QStringLiteral("les")};
        for (int i = 0; i < 300; ++i) {
            TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{double(i), 2}}});
            // int(rng() % 9) - 2 lies in -2..6, so scale runs from 0.01 to 1e6 and reals span many
            // widths.
            const double scale = std::pow(10.0, int(rng() % 9) - 2);
            const auto real = [&] {
                // Every shape with i % 11 == 5 gets negative zero. Other values are rounded to
                // five decimals and then shifted by 5e-5, which puts them on a tie at four
                // decimals. For example 0.12340 + 0.00005 = 0.12345, halfway between 0.1234 and
                // 0.1235, so both writers must round ties alike.
                return i % 11 == 5 ? -0.0 : std::round(unit(rng) * scale * 1e5) / 1e5 + 5e-5;
            };
            s->SetField(QStringLiteral("P_ANGLE"), TGIS_Variant(real()));
            // Every seventh shape has a null P_HEIGHT.
            s->SetField(QStringLiteral("P_HEIGHT"), i % 7 == 0 ? TGIS_Variant::Null() : TGIS_Variant(real()));
            s->SetField(QStringLiteral("P_Z"), TGIS_Variant(double(int64_t(rng() % 1000))));
            s->SetField(QStringLiteral("OBJEM"), TGIS_Variant(real()));
            s->SetField(QStringLiteral("P_CISLO"),
                        TGIS_Variant(int64_t(rng() % 100000000000ULL) - int64_t(50000000000LL)));
            s->SetField(QStringLiteral("KOD"),
                        i % 5 == 0 ? TGIS_Variant::Null() : TGIS_Variant(int64_t(rng() % 99999)));
            s->SetField(QStringLiteral("P_P1"), TGIS_Variant(i % 3 == 0));
            // The third text is an empty QString, so P_TEXT and POPIS also carry empty values.
            s->SetField(QStringLiteral("P_TEXT"), TGIS_Variant(texts[i % 4]));
            // Every sixth shape never sets POPIS. Such a value is taken as null at the
            // isUnassigned check below.
            if (i % 6 != 0)
                s->SetField(QStringLiteral("POPIS"), TGIS_Variant(texts[(i + 1) % 4]));
        }
        const QString ours = exportTo(src, dir.filePath(QStringLiteral("ours.shp")), codePage);

        // The plain road: shapelib's writers, the columns as ours has them.
        const QString plainPath = dir.filePath(QStringLiteral("plain.dbf"));
        {
            // Our table's columns are read back so the plain table gets the same names, native
            // types, widths and decimals.
            DBFHandle in = DBFOpen(QFile::encodeName(ours).constData(), "rb");
            ASSERT_NE(in, nullptr);
            DBFHandle out = DBFCreateEx(QFile::encodeName(plainPath).constData(),
                                        TGIS_LayerSHP::cpgText(codePage).toLatin1().constData());
            ASSERT_NE(out, nullptr);
            // The language driver byte is copied from our header so that header bytes can match.
            out->iLanguageDriver = in->iLanguageDriver;
            const int n = DBFGetFieldCount(in);
            std::vector<QString> names;
            std::vector<char> kinds;
            std::vector<int> decimals;
            for (int f = 0; f < n; ++f) {
                // The extra byte holds the terminator after the longest name shapelib reads.
                char name[XBASE_FLDNAME_LEN_READ + 1] = {};
                int width = 0, dec = 0;
                DBFGetFieldInfo(in, f, name, &width, &dec);
                const char kind = DBFGetNativeFieldType(in, f);
                ASSERT_GE(DBFAddNativeFieldType(out, name, kind, width, dec), 0);
                names.push_back(QString::fromLatin1(name));
                kinds.push_back(kind);
                decimals.push_back(dec);
            }
            DBFClose(in);
            // lost counts characters the code page cannot encode. The test does not check it.
            zeq::CodePageEncoder encoder(codePage);
            qsizetype lost = 0;
            // Shape uids start at 1 while shapelib records start at 0, so record r takes shape r +
            // 1.
            for (int r = 0; r < src.Items(); ++r) {
                const TGIS_Shape* s = src.GetShape(r + 1);
                for (int f = 0; f < n; ++f) {
                    const TGIS_Variant v = s->GetField(names[size_t(f)]);
                    // Null and never-set values both go through shapelib's null writer.
                    if (v.isNull() || v.isUnassigned())
                        DBFWriteNULLAttribute(out, r, f);
                    else if (kinds[size_t(f)] == 'C')
                        DBFWriteStringAttribute(out, r, f, encoder.encode(v.toString(), lost).constData());
                    else if (kinds[size_t(f)] == 'L')
                        DBFWriteLogicalAttribute(out, r, f, v.toBool() ? 'T' : 'F');
                    else
                        DBFWriteDoubleAttribute(out, r, f,
                                                decimals[size_t(f)] == 0 ? double(v.toInt64()) : v.toFloat());
                }
            }
            DBFClose(out);
        }
        // The whole files are compared, header included. Sizes come first, then the loop stops at
        // the first differing byte and reports its offset.
        const QByteArray a = fileBytes(ours), b = fileBytes(plainPath);
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;
    }
}

// A UTF-8 text longer than the 254 bytes a column holds loses the character the cut would split.
TEST(ShpValues, Utf8TextsAreCutAtACharacterBoundary) {
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    // 253 one-byte characters leave one byte of the 254-byte column.
    const QString a253 = QString(253, QLatin1Char('a'));
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {a253 + QStringLiteral("č"), a253},  // 255 bytes: č goes whole
        {a253 + QStringLiteral("€x"), a253}, // the cut falls in €
        {QStringLiteral("x") + QString(130, QChar(0x010D)),
         QStringLiteral("x") + QString(126, QChar(0x010D))},
    };
    for (const auto& c : cases) {
        // The last four characters tell the cases apart in a failure.
        SCOPED_TRACE(c.text.right(4).toStdString());
        QTemporaryDir dir;
        TGIS_LayerVector src;
        // The declared 40 is exceeded, so the column widens to the 254 cap checked below.
        src.AddField(QStringLiteral("POPIS"), TGIS_FieldType::String, 40, 0);
        TGIS_Shape* s = addShape(src, TGIS_ShapeType::Point, {{{1, 2}}});
        s->SetField(QStringLiteral("POPIS"), TGIS_Variant(c.text));
        // The dump decodes strictly, so an empty error already shows no character was split.
        const Dump d = dumpDbf(exportTo(src, dir.filePath(QStringLiteral("u.shp")), 65001), "utf-8");
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        ASSERT_EQ(d.records.size(), 1u);
        EXPECT_EQ(d.field(QStringLiteral("POPIS")), QStringLiteral("POPIS C 254 0"));
        EXPECT_EQ(d.records[0][d.column(QStringLiteral("POPIS"))].trimmed(), c.kept);
    }
}

// A real that no column width can hold is the export's error naming the file, the field, the
// shape and the value; the old files stay as they were and no temporary file is left.
TEST(ShpValues, ValuesNoColumnCanHoldAreTheExportsError) {
    struct Case {
        const char* name;
        const char* field; // set to value on the second shape; "" for the area of a huge polygon
        double value;
        const char* message;
    };
    // The area case's square is 4e7 on a side, so its P_AREA is 4e7 * 4e7 = 1.6e15, too wide for
    // 20 characters.
    const Case cases[] = {
        {"text_height", "P_HEIGHT", 1e30,
         "hodnota 1e+30 poľa P_HEIGHT tvaru 2 sa nezmestí do stĺpca (najviac 20 znakov)"},
        {"negative_angle", "P_ANGLE", -1e17,
         "hodnota -1e+17 poľa P_ANGLE tvaru 2 sa nezmestí do stĺpca (najviac 20 znakov)"},
        {"area", "", 0, "hodnota 1.6e+15 poľa P_AREA tvaru 2 sa nezmestí do stĺpca (najviac 20 znakov)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.shp"));
        // An earlier export leaves v.shp, v.shx, v.dbf and v.cpg in place. Their table bytes are
        // kept to show the failed export leaves them untouched.
        TGIS_LayerVector old;
        addShape(old, TGIS_ShapeType::Polygon, {{{0, 0}, {1, 0}, {1, 1}}});
        exportTo(old, path);
        const QByteArray before = fileBytes(dir.filePath(QStringLiteral("v.dbf")));

        TGIS_LayerVector src;
        // The first shape is ordinary, so the failure comes from the second one, which the
        // messages name as shape 2.
        addShape(src, TGIS_ShapeType::Polygon, {{{0, 0}, {10, 0}, {10, 10}}});
        // An empty field name selects the huge polygon, whose area column overflows on its own.
        if (*c.field) {
            TGIS_Shape* s = addShape(src, TGIS_ShapeType::Polygon, {{{0, 0}, {10, 0}, {10, 10}}});
            s->SetField(QLatin1String(c.field), TGIS_Variant(c.value));
        } else {
            addShape(src, TGIS_ShapeType::Polygon, {{{0, 0}, {4e7, 0}, {4e7, 4e7}, {0, 4e7}}});
        }
        TGIS_LayerSHP shp;
        shp.setPath(path);
        try {
            shp.ImportLayer(&src, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
            // Reached only if ImportLayer returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EGIS_Exception& e) {
            EXPECT_EQ(e.text(), QStringLiteral("vrstvu nemožno uložiť do súboru %1: %2")
                                    .arg(path, QString::fromUtf8(c.message)));
        }
        EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("v.dbf"))), before);
        // The directory must hold exactly the old four files. A leftover temporary file or a
        // missing one fails this.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"v.cpg", "v.dbf", "v.shp", "v.shx"}));
    }
}

// The reader's road for plain number texts against the field's own conversion of the text, which
// every other text takes: each text in an integer, a real and a float column must read alike.
TEST(ShpValues, NumberTextsReadAsTheFieldsConversionReadsThem) {
    // The texts cover plain integers, leading zeros, negative zero, decimals, an exponent, a plus
    // sign, a comma, bare points, malformed signs, letters, both int64 limits and one past the
    // maximum, a 26-character real and an empty text.
    const char* const texts[] = {"803171",
                                 "-7",
                                 "007",
                                 "-0",
                                 "12.5",
                                 "13.5",
                                 "-3.2500",
                                 "0.1",
                                 "1e5",
                                 "+5",
                                 "1,5",
                                 ".5",
                                 "5.",
                                 "--5",
                                 "abc",
                                 "9223372036854775807",
                                 "-9223372036854775808",
                                 "9223372036854775808",
                                 "123456789012345678901234.5",
                                 ""};
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("n"));
    {
        // The table is written with shapelib so the raw texts reach the file without our writer's
        // formatting.
        SHPHandle shp = SHPCreate(QFile::encodeName(base).constData(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(QFile::encodeName(base).constData());
        ASSERT_NE(shp, nullptr);
        ASSERT_NE(dbf, nullptr);
        // Width 30 lets every text fit in all three columns: an integer N, an N with 4 decimals
        // and an F with 6.
        DBFAddNativeFieldType(dbf, "CELE", 'N', 30, 0);
        DBFAddNativeFieldType(dbf, "DESAT", 'N', 30, 4);
        DBFAddNativeFieldType(dbf, "PLAV", 'F', 30, 6);
        int r = 0;
        for (const char* t : texts) {
            double x = r, y = 0;
            // One point per text, with x equal to its index, so record r belongs to shape r + 1.
            SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
            SHPWriteObject(shp, -1, o);
            SHPDestroyObject(o);
            for (int f = 0; f < 3; ++f)
                DBFWriteAttributeDirectly(dbf, r, f, const_cast<char*>(t));
            ++r;
        }
        SHPClose(shp);
        DBFClose(dbf);
    }
    TGIS_LayerSHP layer;
    layer.setPath(base + QStringLiteral(".shp"));
    layer.Open();
    ASSERT_EQ(layer.Items(), int(std::size(texts)));
    // Counts the texts the field conversion rejects. The layer's own count must match it.
    int64_t damaged = 0;
    for (size_t r = 0; r < std::size(texts); ++r) {
        for (const char* name : {"CELE", "DESAT", "PLAV"}) {
            SCOPED_TRACE(testing::Message() << '"' << texts[r] << "\" in " << name);
            const int i = layer.FindField(QLatin1String(name));
            ASSERT_GE(i, 0);
            const TGIS_Variant text(QString::fromLatin1(texts[r]));
            // An empty text is expected to read as null.
            TGIS_Variant expected = TGIS_Variant::Null();
            if (*texts[r]) {
                try {
                    expected = TGIS_LayerVector::convertForField(layer.FieldInfo(i), text);
                } catch (const EGIS_Exception&) {
                    // Text that is no number: read as GDAL reads it, and counted.
                    const TGIS_FieldInfo& f = layer.FieldInfo(i);
                    // A rejected text is expected in GDAL's reading. The flag marks an integer
                    // column, a Number field with no decimals.
                    expected = TGIS_LayerSHP::gdalNumberOf(
                        QByteArrayView(texts[r]), f.FieldType == TGIS_FieldType::Number && f.Decimal == 0);
                    ++damaged;
                }
            }
            const TGIS_Variant got = layer.GetShape(int32_t(r + 1))->GetField(QLatin1String(name));
            EXPECT_TRUE(got == expected)
                << got.toString().toStdString() << " against " << expected.toString().toStdString();
        }
    }
    // Every text rejected by the conversion must have been counted once per column by the reader.
    EXPECT_EQ(layer.DamagedValues, damaged);
}
