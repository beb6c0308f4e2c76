// The progress lines of a conversion on a terminal: one line per phase, each redraw whole and
// erased to its end within the terminal's width, ended at 100 % before the next phase begins.
#include "tools/gis-convert/gis_convert.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(GisConvertProgress, EachPhaseEndsAt100PercentOnALineOfItsOwn) {
    QTemporaryDir dir;
    // A name far longer than a terminal row.
    const QString in = dir.filePath(QStringLiteral("parcely_katastralneho_uzemia_horna_ves_stav_k_31_12_2026_"
                                                   "po_oprave_hranic_a_doplneni_vymer_konecna_verzia.vgi"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZEQ_FIXTURES "/vgi/canonical.vgi"), in));
    const QString out = dir.filePath(QStringLiteral("o.kml"));
    QString errText, outText;
    QTextStream err(&errText), outStream(&outText);
    gisconvert::Environment env;
    env.progress = true;
    env.defaultLayerTable = QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt");
    ASSERT_EQ(gisconvert::run({in, out}, outStream, err, env), gisconvert::ExitOk) << errText.toStdString();
    err.flush();

    QStringList phases;
    for (const QString& line : errText.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('\r')))
            continue;
        SCOPED_TRACE(line.toStdString());
        const QStringList draws = line.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        for (const QString& d : draws) {
            EXPECT_TRUE(d.endsWith(QLatin1String("\x1b[K")));
            // The error stream of the test is no terminal: 80 columns, one kept free.
            EXPECT_LE(d.size() - 3, 79);
            EXPECT_EQ(d.section(QLatin1Char(' '), 1, 1), draws.front().section(QLatin1Char(' '), 1, 1));
        }
        EXPECT_TRUE(draws.back().endsWith(QLatin1String(": 100 %\x1b[K")));
        phases << draws.front().section(QLatin1Char(' '), 1, 1);
    }
    EXPECT_EQ(phases, (QStringList{"reading", "writing"})) << errText.toStdString();
    // The long name keeps its end.
    EXPECT_TRUE(errText.contains(QStringLiteral("konecna_verzia.vgi: 100 %"))) << errText.toStdString();
    EXPECT_TRUE(errText.contains(QStringLiteral("reading \u2026"))) << errText.toStdString();
}
