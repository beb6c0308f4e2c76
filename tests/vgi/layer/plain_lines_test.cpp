// Plain ASCII lines parsed from the stream's bytes give what the decoded lines give: every file of
// the table is read both ways and must yield the same shapes, fields, attributes and errors.
#include "vgi_read_fixture.h"

#include <exception>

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

// Everything a reading leaves: the layer's fields, each shape with its points, fields and
// attributes, or the error with its nested causes.
QStringList readingOf(const QString& path, bool plainLines) {
    vgi::gisFileVgiLayers().VKMDataCount.fill(0);
    vgi::gisFileVgiLayers().VKMDataCheck.fill(0);
    QStringList out;
    auto layer = std::make_unique<TGIS_LayerVGI>();
    layer->setPath(path);
    layer->vgiPlainLines = plainLines;
    try {
        layer->Open();
    } catch (const std::exception& e) {
        addCauses(e, out);
        return out;
    }
    for (int i = 0; i < layer->Fields(); ++i)
        out << QStringLiteral("field ") + layer->FieldInfo(i).NewName;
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
         "&O KLADPAR 1\n&A POPIS=\"Nitra, okres\"\n&A PKK=12,DRP=3\n&A JHP=1,25\n&A POPIS a,b\n"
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

} // namespace
