// Plain ASCII lines parsed from the stream's bytes give what the decoded lines give: every file of
// the table is read both ways and must yield the same shapes, fields, attributes and errors.
#include "vgi_read_fixture.h"

#include <QDir>
#include <exception>
#include <functional>
#include <vector>

namespace {

// The text of an error and of its nested causes.
void addCauses(const std::exception& e, QStringList& out) {
    out << QString::fromUtf8(e.what());
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        addCauses(cause, out);
    }
}

// A layer that shows the state its reading leaves.
struct ReadStateOf : TGIS_LayerVGI {
    const vgi::layer::ReadState& state() const { return rs; }
    int32_t errorCode() const { return EC; }
};

// Everything a reading leaves: the layer's fields, each shape with its points, fields and
// attributes, the layer counters, or the error with its nested causes. prepare sets options.
QStringList readingWith(const QString& path, const std::function<void(TGIS_LayerVGI&)>& prepare) {
    vgi::GisFileVgiLayersState& reg = vgi::gisFileVgiLayers();
    reg.VKMDataCount.fill(0);
    reg.VKMDataCheck.fill(0);
    QStringList out;
    auto layer = std::make_unique<ReadStateOf>();
    layer->setPath(path);
    prepare(*layer);
    try {
        layer->Open();
    } catch (const std::exception& e) {
        addCauses(e, out);
        out << QStringLiteral("error code %1").arg(layer->errorCode());
        return out;
    }
    out << QStringLiteral("error code %1").arg(layer->errorCode());
    const vgi::layer::ReadState& rs = layer->state();
    out << QStringLiteral("counters %1 %2 %3 %4 last %5 %6 %7")
               .arg(rs.IndexParcelyCelkovy)
               .arg(rs.ObjektIndex)
               .arg(rs.maxID)
               .arg(rs.maxIDMER)
               .arg(rs.LayerLastHladina)
               .arg(rs.ObjektLast.Hladina)
               .arg(rs.ObjektLast.Cislo);
    for (size_t h = 0; h < reg.VKMDataCount.size(); ++h)
        if (reg.VKMDataCount[h] != 0 || reg.VKMDataCheck[h] != 0)
            out << QStringLiteral("layer %1 count %2 check %3")
                       .arg(h)
                       .arg(reg.VKMDataCount[h])
                       .arg(reg.VKMDataCheck[h]);
    for (int i = 0; i < layer->Fields(); ++i)
        out << QStringLiteral("field %1 %2 %3")
                   .arg(layer->FieldInfo(i).NewName)
                   .arg(int(layer->FieldInfo(i).FieldType))
                   .arg(layer->FieldInfo(i).Width);
    for (int32_t uid = 1; uid <= layer->GetLastUid(); ++uid) {
        const TGIS_Shape* s = layer->GetShape(uid);
        if (!s)
            continue;
        QString line = QStringLiteral("shape %1 type %2").arg(uid).arg(int(s->ShapeType()));
        for (int32_t p = 0; p < s->GetNumParts(); ++p) {
            line += QStringLiteral(" |");
            for (int32_t k = 0; k < s->GetPartSize(p); ++k) {
                const TGIS_Point3D q = s->GetPoint3D(p, k);
                line += QStringLiteral(" %1,%2,%3")
                            .arg(q.X, 0, 'g', 17)
                            .arg(q.Y, 0, 'g', 17)
                            .arg(q.Z, 0, 'g', 17);
            }
        }
        out << line;
        for (int i = 0; i < layer->Fields(); ++i)
            out << QStringLiteral("  %1=%2").arg(layer->FieldInfo(i).NewName,
                                                 s->GetField(layer->FieldInfo(i).NewName).toString());
        for (const TVastorAtribut& a : s->EntityAtributes)
            out << QStringLiteral("  attr %1/%2=%3").arg(a.NazovVGI, a.NazovGIS, a.Obsah);
    }
    return out;
}

QStringList readingOf(const QString& path, bool plainLines) {
    return readingWith(path, [&](TGIS_LayerVGI& l) { l.vgiTuning.plainLines = plainLines; });
}

using VgiPlainLines = VgiReadTest;

TEST_F(VgiPlainLines, BytesAndDecodedLinesReadAlike) {
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"blanks, tabs and CR",
         "&O KLADPAR 1\r\n&A PARCIS=1/0\r\n&L\tP  400000.00\t1200000.00 \r\n  L 400010.00 1200000.00\t\r"
         "L 400010.00 1200010.00\r\rL 400000.00 1200010.00\nL 400000.00 1200000.00\n&K\n"},
        {"control characters inside fields",
         "&O KLADPAR 1\n&L P 400000.00\x01 1200000.00\nL\x02 400010.00 1200000.00\n"
         "L 400010.00 1200010.00 \x03K=4\nL 400000.00 1200010.00\nL 400000.00 1200000.00\n&K\n"},
        {"lower-case records and items",
         "&o kladpar 7\n&a parcis=7/2\n&l p 400000 1200000 k=45 s=12\nl 400010 1200000 c=12345678\n"
         "l 400010 1200010 b=7 t=2\nl 400000 1200010 u=100 h=1,5\nl 400000 1200000 z=3.5\n&k\n"},
        {"decimal commas, signs and long numbers",
         "&O LINIE 4321\n&L P 400000,50 1200000,25 K=17\nL -400001.00 -1200001.00\nL +400002 1200002\n"
         "L 400003.123456789012 1200003.5\nL 1234567890123456 1200004\nL 400005e0 1200005\n"
         "L -0.00 1200006\nL 007 1200007\n&K\n"},
        {"quotes between plain lines",
         "&O KLADPAR 1\n&A POPIS=\"Nitra, okres\"\n&A PKK=12,DRP=3\n&A JHP=1,25\n&A jht=125\n&A JHP=\"1\"\n"
         "&A POPIS a,b\n"
         "&A A 1,B=2,C=3\n&L P 400000 1200000\nL 400010 1200000\nL 400010 1200010\nL 400000 1200010\n"
         "L 400000 1200000\n&T 400005 1200005 '  12/0  ' D=5 F=1 H=1.6\n&T 400005 1200005 '' D=5\n"
         "&O LINIE 2\n&L P 400000 1200020 S=12\nL 400005 1200025\n&K\n"},
        {"single quotes in texts, items and points",
         "&O KLADPAR 1\n&A PARCIS='1/0'\n&A 'POPIS=a''b'\n&A X=a''b\n&A Y='a''b'\n&A Z=''\n&L P '400000' "
         "1200000\nL 400010 1200000 'S=7'\n"
         "L 400010 1200010\nL 400000 1200010\nL 400000 1200000\n&T 400005 1200005 'it''s' H=2\n"
         "&T 400005 1200005 'a b' F=1 'H=2.5' D=3 d=4\n&T 400005 1200005 'abc  ' D=5\n"
         "&T 400005 1200005 'x\n&T 400005 1200005 ''' U=100\n&T 1 2 x '' y ' z' K=3\n&K\n"},
        {"a doubled quote in a quoted item", "&O LINIE 1\n&L P 400000 1200000\n&T 1 2 'x' 'H=2''5'\n"},
        {"a text without a quote", "&O LINIE 1\n&L P 400000 1200000\n&T 1 2 abc\n"},
        // Lines split into more fields than the reader keeps room for, one after another.
        {"quoted lines of many fields in a row",
         "&O KLADPAR 1\n&A POPIS=\"a\" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n"
         "&A POPIS=\"b\" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n&L P 400000 1200000\n"
         "L 400010 1200000\nL 400010 1200010\nL 400000 1200000\n&K\n"},
        {"a blank after the first quote only",
         "&O LINIE 1\n&L P 400000 1200000\n&T 1 2 ' x'\n&T 1 2 ' x'D=5\n&T 1 2 'x 'D=5\n&T 1 2 a'x' ' y'\n"},
        {"attribute forms",
         "&O KLADPAR 3\n&A PARCIS=3/0\n&A KOD = 5\n&A NAZOV=a=b\n&A CISLO=\n&A VOLNY\n&A X=1 2  3\n"
         "&A\n&L P 400000 1200000\nL 400010 1200000\nL 400010 1200010\nL 400000 1200010\n"
         "L 400000 1200000\n&K\n"},
        {"header records, comments and short lines",
         "&V KU000001 YX cm 622500 1109000 4\n&R 400000 1200000 410000 1210000 1000 R\n&C W\n&* text\n"
         "&B\n&O LINIE 1\n&L P 1\nL 5\nK=5 1 2\n&L P 400000 1200000\nL 400001 1200001\nL\n\n   \n&K\n"},
        {"a line with high bytes among plain ones",
         "&O KLADPAR 1\n&A POPIS=Nov\xc3\xa1 ulica\n&L P 400000 1200000\nL 400010 1200000\n"
         "L 400010 1200010\nL 400000 1200010\nL 400000 1200000\n&K\n"},
        {"an object without a number", "&O KLADPAR\n&L P 1 2\n"},
        {"an unknown record", "&O LINIE 1\n&L P 400000 1200000\n&X 1\n"},
        {"a lone ampersand", "&O LINIE 1\n&L P 400000 1200000\n&\n"},
        {"an object number out of range", "&O LINIE 99999999999\n&L P 400000 1200000\n"},
        {"a bad coordinate", "&O LINIE 1\n&L P 400000 1200000\nL 400x 1200000\n"},
        {"a point number out of range", "&O LINIE 1\n&L P 400000 1200000 K=99999999999\n"},
        {"no final end record", "&O KLADPAR 1\n&A PARCIS=1/0\n&L P 400000 1200000\nL 400010 1200000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("plain.vgi"), c.text);
        const QStringList decoded = readingOf(path, false);
        EXPECT_EQ(readingOf(path, true), decoded);
        EXPECT_FALSE(decoded.isEmpty());
    }
}

// Lines that end right at the edge of a read block (a CR LF split by it included) and a line that
// crosses it: the bytes of a line stay valid while it is parsed.
TEST_F(VgiPlainLines, LinesAtTheEdgesOfReadBlocks) {
    constexpr int kBlock = 65536;
    for (const int crAt : {kBlock - 2, kBlock - 1, kBlock, kBlock + 3}) {
        SCOPED_TRACE(crAt);
        QByteArray text = "&O LINIE 1\r\n&L P 400000.00 1200000.00\r\n";
        const QByteArray edge = "L 400001.25 1200001.75 S=3\r\n";
        // A comment fills up to the line whose CR lands at crAt.
        text += "&* " + QByteArray(crAt - (edge.size() - 2) - text.size() - 5, 'x') + "\r\n";
        text += edge;
        EXPECT_EQ(text[crAt], '\r');
        for (int i = 0; text.size() < 2 * kBlock + 100; ++i) {
            text +=
                "L " + QByteArray::number(400002 + i) + ".25 " + QByteArray::number(1200002 + i) + ".75\r\n";
            if (i % 500 == 0)
                text += "&O LINIE " + QByteArray::number(i + 2) + "\r\n&L P 400000 1200000\r\n";
        }
        text += "&K\r\n";
        const QString path = writeFile(QStringLiteral("edges.vgi"), text);
        const QStringList decoded = readingOf(path, false);
        EXPECT_EQ(readingOf(path, true), decoded);
        EXPECT_GT(decoded.size(), 2);
    }
}

// The first pass puts off the ends of objects it knows by their layer and attribute names. Each
// file differs from a run of such objects in one input of one object (or of the object after
// it); read with and without putting ends off it must give the same reading.
TEST_F(VgiPlainLines, PutOffFirstPassEndsReadAlike) {
    const auto parcel = [](int n, const QByteArray& layer, const QByteArray& attributes) {
        const QByteArray x = QByteArray::number(400000 + 20 * n);
        return "&O " + layer + " " + QByteArray::number(n) + "\n" + attributes + "&L P " + x +
               " 1200000\nL " + x + " 1200010\nL " + x + "5 1200010\nL " + x + " 1200000\n";
    };
    const auto run = [&](int from, int count) {
        QByteArray out;
        for (int n = from; n < from + count; ++n)
            out += parcel(n, "KLADPAR", "&A PARCIS=" + QByteArray::number(n) + "/0\n");
        return out;
    };
    const struct {
        const char* name;
        QByteArray odd; // between two runs of known objects
    } cases[] = {
        {"nothing else", ""},
        {"a value without digits", parcel(50, "KLADPAR", "&A PARCIS=abc\n")},
        {"an empty value", parcel(50, "KLADPAR", "&A PARCIS=\n")},
        {"a value with a part", parcel(50, "KLADPAR", "&A PARCIS=12-345/6.7\n")},
        {"another attribute name", parcel(50, "KLADPAR", "&A POPIS=12/0\n")},
        {"an attribute of another layer", parcel(50, "KLADPAR", "&A BPEJ=12/0\n")},
        {"an attribute of a layer with a rule", parcel(50, "KLADPAR", "&A IDSVP=12\n")},
        {"one attribute more", parcel(50, "KLADPAR", "&A PARCIS=50/0\n&A POPIS=x\n")},
        {"the name in lower case", parcel(50, "KLADPAR", "&A parcis=50/0\n")},
        {"no attribute", parcel(50, "KLADPAR", "")},
        {"another layer", parcel(50, "LINIE", "&A PARCIS=50/0\n")},
        {"line objects without attributes", parcel(50, "LINIE", "") + run(51, 2) + parcel(53, "LINIE", "")},
        {"a line object with an attribute of a rule", parcel(50, "LINIE", "&A HCU=5\n")},
        {"a layer of map sheets", parcel(50, "MLUO", "&A ML=12/3\n") + parcel(51, "MLUO", "&A ML=13/3\n")},
        {"a layer of no rule", parcel(50, "BUDOVY", "&A PARCIS=50/0\n")},
        {"a name with a rule", parcel(50, "KLADPAR", "&A CPA=50/0\n")},
        {"a name that leads to a layer with a rule", parcel(50, "KLADPAR", "&A VB=5\n")},
        {"a continuation line", parcel(50, "ZAPPARKNLINIE", "")},
        {"a continuation line with attributes", parcel(50, "ZAPPARKNLINIE", "&A PARCIS=7/1\n")},
        {"a measured point", parcel(50, "KLADMER", "&A IDMER=77\n")},
        {"a measurement without attributes",
         parcel(50, "KLADMER", "&A IDMER=77\n") + parcel(51, "ZAPMER", "")},
        {"a layer that sets other fields",
         parcel(50, "SUVYPO", "&A DRZEQ=4\n&A SVZEQ=5\n") + parcel(51, "KLADPAR", "&A PARCIS=abc\n")},
        {"a reset between other fields", parcel(50, "TARCHYLINIE", "&A VB=abc\n&A OBJECTID=9\n") +
                                             parcel(51, "KLADPAR", "&A PARCIS=51/0\n") +
                                             parcel(52, "KLADPAR", "&A PARCIS=abc\n")},
        {"a measurement after known objects",
         parcel(50, "KLADMER", "&A IDMER=77\n") + run(51, 3) + parcel(54, "ZAPMER", "")},
        {"an end record", "&K\n&A PARCIS=9/9\n"},
        {"an error", "&O KLADPAR 99999999999\n"},
    };
    // A first object that takes over the record the first pass leaves (a measurement without
    // attributes) shows that record in the second pass.
    const QByteArray leads[] = {QByteArray(), parcel(0, "ZAPMER", "")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool tail : {true, false}) {
            for (const QByteArray& lead : leads) {
                SCOPED_TRACE(tail ? "with a tail" : "at the end");
                SCOPED_TRACE(lead.isEmpty() ? "no lead" : "a lead");
                const QByteArray text = lead + run(1, 6) + c.odd + (tail ? run(60, 4) : QByteArray());
                const QString path = writeFile(QStringLiteral("ends.vgi"), text);
                const QStringList asTheyCome =
                    readingWith(path, [](TGIS_LayerVGI& l) { l.vgiTuning.knownPass1Ends = false; });
                EXPECT_EQ(readingWith(path, [](TGIS_LayerVGI&) {}), asTheyCome);
                EXPECT_GT(asTheyCome.size(), 1);
            }
        }
    }
}

// Runs of objects alike in layer and attribute names but not in values, where the names are
// those with a rule of their own, an empty name, or names that lead to another layer: every end
// of such a run put off must read as the whole end of each object.
TEST_F(VgiPlainLines, PutOffEndsOfNamesWithRulesReadAlike) {
    const struct {
        const char* layer;
        std::vector<QByteArray> names;
    } cases[] = {
        {"KLADPAR", {"CPA"}},
        {"KLADPAR", {"cpa"}},
        {"KLADPAR", {"ML"}},
        {"KLADPAR", {"VB"}},
        {"KLADPAR", {"HCU"}},
        {"KLADPAR", {"DON"}},
        {"KLADPAR", {"ZEQ"}},
        {"KLADPAR", {""}},
        {"KLADPAR", {"PARCIS", "ML"}},
        {"KLADPAR", {"PARCIS", "DON"}},
        {"KLADPAR", {"BPEJ", "ML"}},
        {"KLADPAR", {"XYZ", "ML"}},
        {"KLADPAR", {"XYZ", "VB"}},
        {"KLADPAR", {"XYZ", "HCU"}},
        {"KLADPAR", {"PARCIS", ""}},
        {"KLADPAR", {"", "PARCIS"}},
        {"KLADPAR", {"XYZ", ""}},
        {"LINIE", {"DON"}},
        {"LINIE", {"HCU"}},
        {"LINIE", {"PARCIS", "DON"}},
        {"LINIE", {"XYZ", "HCU"}},
        {"HRCHS", {"DON"}},
        {"OBVODZUOB", {"ZEQ"}},
        {"OBVODZUOB", {"ZUOB", "ZEQ"}},
        {"BUDOVY", {"ML"}},
        {"BUDOVY", {"VB"}},
        {"BUDOVY", {"CPA"}},
        {"BUDOVY", {""}},
        {"BUDOVY", {"PARCIS", "ML"}},
        {"NEZNAMA", {"ML"}},
        {"NEZNAMA", {"VB"}},
        {"NEZNAMA", {"CPA"}},
        {"NEZNAMA", {""}},
        {"RKN", {"CPA"}},
        {"RUO", {"CPA"}},
        {"MLUO", {"ML"}},
        {"TARCHYLINIE", {"VB"}},
        {"OBVODZEQ", {"PU", "XYZ"}},
        {"OBVODZEQ", {"XYZ", "PU"}},
    };
    // The values of one name along the run: digits with a part, letters, nothing, a plain number.
    const QByteArray values[] = {"12/3", "abc", "", "7", "5-1/2"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        QByteArray object;
        for (const QByteArray& n : c.names)
            object += n + ",";
        SCOPED_TRACE(object.toStdString());
        for (const int shift : {0, 1, 2}) {
            SCOPED_TRACE(shift);
            QByteArray text;
            for (int k = 0; k < 6; ++k) {
                const QByteArray x = QByteArray::number(400000 + 20 * k);
                text += "&O " + QByteArray(c.layer) + " " + QByteArray::number(k + 1) + "\n";
                for (size_t i = 0; i < c.names.size(); ++i)
                    text +=
                        "&A " + c.names[i] + "=" + values[(size_t(k + shift) + i) % std::size(values)] + "\n";
                text += "&L P " + x + " 1200000\nL " + x + " 1200010\nL " + x + "5 1200010\nL " + x +
                        " 1200000\n";
            }
            const QString path = writeFile(QStringLiteral("names.vgi"), text);
            const QStringList asTheyCome =
                readingWith(path, [](TGIS_LayerVGI& l) { l.vgiTuning.knownPass1Ends = false; });
            EXPECT_EQ(readingWith(path, [](TGIS_LayerVGI&) {}), asTheyCome);
            EXPECT_GT(asTheyCome.size(), 1);
        }
    }
}

// Whole numbers the reader reads itself give what vgiValInt gives, at the edges of their range,
// with leading zeros, signs and letters, and where they do not fit (the error and its line).
TEST_F(VgiPlainLines, NumbersReadAlike) {
    const char* const items[] = {
        "K=0",           "K=7",          "K=0099",       "K=2147483647", "K=2147483648", "K=99999999999",
        "K=-5",          "K=+5",         "K=12abc",      "K=",           "K=a12",        "S=2147483647",
        "S=2147483648",  "C=2147483647", "C=2147483648", "C=12-34",      "C=0012",       "D=3",
        "F=21474836470", "T=007",        "U=399",        "G=65536",      "B=12 C=34",    "K=1\x01"};
    for (const char* item : items) {
        SCOPED_TRACE(item);
        for (const char* number : {"4321", "2147483647", "2147483648", "0012", "12x"}) {
            SCOPED_TRACE(number);
            const QByteArray text = QByteArray("&O LINIE ") + number + "\n&L P 400000 1200000 " + item +
                                    "\nL 400001 1200001\n&K\n&O LINIE 5\n&L P 400000 1200000\n";
            const QString path = writeFile(QStringLiteral("numbers.vgi"), text);
            for (const bool plainLines : {true, false}) {
                SCOPED_TRACE(plainLines ? "bytes" : "decoded");
                const QStringList throughTheLayer = readingWith(path, [&](TGIS_LayerVGI& l) {
                    l.vgiTuning.plainLines = plainLines;
                    l.vgiTuning.readerDigits = false;
                });
                EXPECT_EQ(readingWith(path, [&](TGIS_LayerVGI& l) { l.vgiTuning.plainLines = plainLines; }),
                          throughTheLayer);
                EXPECT_FALSE(throughTheLayer.isEmpty());
            }
        }
    }
}

} // namespace

namespace {

// Every VGI file of the fixtures and of the reader's fuzz corpus (without the corpus's first
// byte, which picks the reader and the code page; the point-list inputs are left to their reader).
struct CorpusFile {
    QString name;
    QByteArray bytes;
    int codePage;
};

std::vector<CorpusFile> fixturesAndCorpus() {
    std::vector<CorpusFile> files;
    const QDir fixtures(QStringLiteral(ZEQ_FIXTURES "/vgi"));
    for (const QString& n : fixtures.entryList(QDir::Files, QDir::Name)) {
        QFile f(fixtures.filePath(n));
        if (f.open(QIODevice::ReadOnly))
            files.push_back({n, f.readAll(), 1250});
    }
    const QDir corpus(QStringLiteral(ZEQ_SOURCE_DIR "/tests/fuzz/corpus/vgi_reader"));
    for (const QString& n : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile f(corpus.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = f.readAll();
        if (all.isEmpty() || (uint8_t(all[0]) & 1))
            continue;
        files.push_back({QStringLiteral("corpus/") + n, all.mid(1), (uint8_t(all[0]) & 2) ? 65001 : 1250});
    }
    return files;
}

} // namespace

// The first pass's shortcut (an end known from an earlier one of the same names) leaves what the
// whole end of every object leaves, on every fixture and corpus file: shapes, fields, attributes,
// counters and errors alike.
TEST_F(VgiPlainLines, KnownEndsReadAsTheWholeEndsOnFixturesAndCorpus) {
    const std::vector<CorpusFile> files = fixturesAndCorpus();
    ASSERT_GT(files.size(), 20u);
    for (const CorpusFile& c : files) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = writeFile(QStringLiteral("corpus.vgi"), c.bytes);
        const auto withCodePage = [&](bool known) {
            return [&c, known](TGIS_LayerVGI& l) {
                l.setCodePage(c.codePage);
                l.vgiTuning.knownPass1Ends = known;
            };
        };
        const QStringList whole = readingWith(path, withCodePage(false));
        EXPECT_EQ(readingWith(path, withCodePage(true)), whole);
        EXPECT_GT(whole.size(), 1);
    }
}
