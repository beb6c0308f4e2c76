// Point-list files: the three lists, their counts, restarts and errors.
#include "vgi_read_fixture.h"

namespace {

using PointLists = VgiReadTest;

// The fixture gives two THM points, one ZBPP point, one ZBPP text and one general text in
// readState. Reading the same file again must replace the lists, not append to them, so the counts
// stay at 2 and 1.
TEST_F(PointLists, Ex4Lists) {
    TGIS_LayerVGI layer;
    layer.nacitajTHMbody(fixture("ex4_body.thm"));
    ASSERT_EQ(layer.THMbodyPocet(), 2);
    const auto& thm = layer.THMbody();
    EXPECT_EQ(thm[0].BazoveCislo, 1);
    EXPECT_EQ(thm[0].CisloBodu, 1);
    EXPECT_EQ(thm[1].BazoveCislo, 1);
    EXPECT_EQ(thm[1].CisloBodu, 2);
    EXPECT_EQ(thm[0].typbodu, 0);
    EXPECT_EQ(thm[0].E, QStringLiteral("KATUZ"));
    ASSERT_EQ(layer.ZBPPbodyPocet(), 1);
    EXPECT_EQ(layer.ZBPPbody()[0].I, QStringLiteral("HRANICNY"));
    ASSERT_EQ(layer.ZBPPtextyPocet(), 1);
    EXPECT_EQ(layer.ZBPPtexty()[0].Text, QStringLiteral("A1"));
    EXPECT_EQ(layer.ZBPPtexty()[0].VztaznyBod, TGIS_LabelPosition::DownCenter);
    ASSERT_EQ(layer.pocetTextov, 1);
    EXPECT_EQ(layer.readState().zoznamText[0].Text, QStringLiteral("B2"));
    // A second reading starts the lists again.
    layer.nacitajTHMbody(fixture("ex4_body.thm"));
    EXPECT_EQ(layer.THMbodyPocet(), 2);
    EXPECT_EQ(layer.ZBPPtextyPocet(), 1);
}

// The last point of the THM list by the object before it: the base number carries over to a point
// without one, and points of areas and boundaries (POLYGON, OBVODZEQ, KATUZ and names holding them)
// get the type 1.
TEST_F(PointLists, LastPointByItsObject) {
    const struct {
        const char* name;
        const char* text;
        int64_t baze;
        int64_t cislo;
        int typbodu;
    } cases[] = {
        {"base number inherited", "&O BODY 1\n&L P 1 2 C=30005\nP 3 4 C=6\n", 3, 6, 0},
        {"base number inherited by a point without items", "&O BODY 1\n&L P 1 2 C=30005\nP 3 4\n", 3, 0, 0},
        {"own base number", "&O BODY 1\n&L P 1 2 C=30005\nP 3 4 C=40006\n", 4, 6, 0},
        {"point of a plain layer", "&O BODY 1\n&L P 1 2 C=5\n", 0, 5, 0},
        {"area point", "&O POLYGON 1\n&L P 1 2 C=5\n", 0, 5, 1},
        {"boundary point", "&O OBVODZEQ 1\n&L P 1 2 C=5\n", 0, 5, 1},
        {"cadastral boundary point", "&O KATUZ 1\n&L P 1 2 C=5\n", 0, 5, 1},
        {"name holding KATUZ", "&O KATUZZEQ 1\n&L P 1 2 C=5\n", 0, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_LayerVGI layer;
        layer.nacitajTHMbody(writeFile(QStringLiteral("p.thm"), c.text));
        ASSERT_GE(layer.THMbodyPocet(), 1);
        const auto& last = layer.THMbody()[size_t(layer.THMbodyPocet() - 1)];
        EXPECT_EQ(last.BazoveCislo, c.baze);
        EXPECT_EQ(last.CisloBodu, c.cislo);
        EXPECT_EQ(last.typbodu, c.typbodu);
    }
}

// What the cases fix: the text is stored in upper case. The font is 1 unless F gives one, and the
// height is 0 unless h gives one, read with a comma as the decimal point (2,5 gives 2.5). A line
// without quotes still adds one text, with an empty string.
TEST_F(PointLists, TextsFollowTheRecordSyntax) {
    const struct {
        const char* line;
        const char* text;
        int font;
        float height;
    } cases[] = {
        {"&T 1 2 'Hora' F=2", "HORA", 2, 0},
        {"&T 1 2 'stara cesta' h=2,5", "STARA CESTA", 1, 2.5f},
        {"&T 1 2 'Dolina'", "DOLINA", 1, 0},
        {"&T 1 2 bez", "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TGIS_LayerVGI layer;
        layer.nacitajTHMbody(
            writeFile(QStringLiteral("t.thm"), QByteArray("&O POLYGON 1\n") + c.line + "\n"));
        ASSERT_EQ(layer.ZBPPtextyPocet(), 1);
        EXPECT_EQ(layer.ZBPPtexty()[0].Text.toStdString(), c.text);
        EXPECT_EQ(layer.ZBPPtexty()[0].Font, c.font);
        EXPECT_FLOAT_EQ(layer.ZBPPtexty()[0].Vyska, c.height);
    }
}

TEST_F(PointLists, ErrorsNameTheListFileLineAndKeepWhatWasRead) {
    const QString path = writeFile(QStringLiteral("bad.thm"), "&L P 1 2\n&\nP 3 4 B=99999999999999999999\n");
    TGIS_LayerVGI layer;
    layer.setPath(tempPath(QStringLiteral("own.vgi")));
    try {
        layer.nacitajTHMbody(path);
        FAIL() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Chybná 64-bitová celočíselná hodnota, súbor %1, riadok 3")
                                .arg(tempPath(QStringLiteral("own.vgi"))));
    }
    EXPECT_EQ(layer.THMbodyPocet(), 1);
}

TEST_F(PointLists, EmptyNameReadsNothing) {
    TGIS_LayerVGI layer;
    layer.nacitajTHMbody(fixture("ex4_body.thm"));
    // An empty name reads nothing and leaves the two points from the earlier reading in place.
    layer.nacitajTHMbody(QString());
    EXPECT_EQ(layer.THMbodyPocet(), 2);
}

} // namespace
