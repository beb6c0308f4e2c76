// The writer's direct number and record texts against the Qt texts they stand for: fixed numbers
// as QString::number(value, 'f', decimals) writes them (halfway values included), and the squeezed
// ASCII record as txtOdstranMedzery(vgiCleanControls(...)).
#include "platform/core/format_settings.h"
#include "vgi/layer/gis_layer_vgi_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// Checks three writer entry points against one Qt text: vgiAppendFixed with the default separator,
// vgiAppendFixed with ',' (for example 400000.125 at 4 decimals must give "400000,1250"), and
// vgiFixed returning a QString. An ASSERT leaves only this helper, so the caller's loops go on
// with the next value after a mismatch.
void expectSameNumber(double v, int decimals) {
    const QString qt = QString::number(v, 'f', decimals);
    std::string ours;
    vgiAppendFixed(ours, v, decimals);
    ASSERT_EQ(ours, qt.toStdString()) << "value " << v << " decimals " << decimals;
    std::string comma;
    vgiAppendFixed(comma, v, decimals, ',');
    // Only '.' is replaced, so for NaN and the infinities, whose Qt text has no '.', the comma
    // form must be exactly Qt's text.
    ASSERT_EQ(QString::fromStdString(comma), QString(qt).replace(QLatin1Char('.'), QLatin1Char(',')));
    ASSERT_EQ(vgiFixed(v, decimals), qt);
}

TEST(VgiWriteFormat, FixedNumbersAreQtsText) {
    // The table mixes several kinds of value. Some are exact binary halves lying on a rounding
    // boundary at some decimal counts (2.5 at 0 decimals, 0.125 at 2). Some are decimals with no
    // exact binary value, whose stored value sits just off the halfway point (1.005, 0.045,
    // 99.995, 123456.785). Others are magnitudes at and past 1e15, where few or no fraction bits
    // are left, plus the smallest subnormal, negative zero and the non-finite values.
    const double table[] = {0,
                            -0.0,
                            0.5,
                            1.5,
                            2.5,
                            0.125,
                            0.375,
                            0.625,
                            0.875,
                            0.25,
                            0.75,
                            1.005,
                            0.045,
                            400000.125,
                            1203985.375,
                            1203985.0,
                            123456.785,
                            99.995,
                            999999999999999.9,
                            1e15,
                            1e15 + 0.125,
                            1e16,
                            1e20,
                            1e300,
                            5e-324,
                            1e-7,
                            -1.25,
                            -0.001,
                            -400000.125,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    // 32 values at 4 decimal counts make 128 comparisons.
    for (int d : {0, 1, 2, 4})
        for (double v : table)
            expectSameNumber(v, d);
}

TEST(VgiWriteFormat, RandomCoordinatesAndHalvesAreQtsText) {
    // The fixed seed gives the same values on every run, so a failing value can be reproduced. The
    // 20000 rounds make 320000 comparisons.
    std::mt19937_64 rng(11);
    // Plain doubles across the coordinate range 0 to 2e6.
    std::uniform_real_distribution<double> any(0, 2e6);
    std::uniform_int_distribution<int> whole(0, 2000000), eighths(0, 7), thirtyseconds(0, 31);
    for (int i = 0; i < 20000; ++i) {
        for (int d : {0, 1, 2, 4}) {
            expectSameNumber(any(rng), d);
            // Whole numbers plus eighths are exact in binary, and some fall exactly halfway at 2
            // decimals (5.375 lies between 5.37 and 5.38), so the tie rule must be Qt's.
            expectSameNumber(whole(rng) + eighths(rng) / 8.0, d);
            // Thirty-seconds give exact ties at 4 decimals, for example 0.03125 between 0.0312 and
            // 0.0313.
            expectSameNumber(whole(rng) + thirtyseconds(rng) / 32.0, d);
            // Hundredths such as 0.07 have no exact binary value, so their stored value lies just
            // off the decimal the text should show.
            expectSameNumber(whole(rng) / 100.0, d);
        }
    }
}

TEST(VgiWriteFormat, SqueezedAsciiIsTheSqueezedText) {
    // The fixed cases cover the empty string, blank-only and tab-only input, runs of blanks,
    // record-like lines, CR LF, the bytes 0x01, 0x1f and 0x7f, and an embedded NUL. The NUL case
    // is built with an explicit length of 3, so the NUL stays inside the string.
    std::vector<std::string> table = {"",
                                      " ",
                                      "\t",
                                      "  a  b  ",
                                      "&L P  400000.00 1200000.00  K=1 ",
                                      "   P 1.00 2.00 ",
                                      "\tL\t1 2\r\n",
                                      "\x01x\x1fy\x7f",
                                      "a\x7f b",
                                      "x\r\ny",
                                      std::string("a\0b", 3)};
    // With seed 3, 5000 random strings of 0 to 12 characters are appended, drawn from blanks,
    // tabs, CR, LF, controls and a few printable characters.
    std::mt19937 rng(3);
    const char alphabet[] = {' ', '\t', 'a', '\r', '\n', '\x7f', '1', '\x01', '='};
    // The brace-initialised alphabet has no terminating NUL, so its 9 characters give indexes 0 to
    // 8.
    std::uniform_int_distribution<int> len(0, 12), pick(0, int(sizeof alphabet) - 1);
    for (int i = 0; i < 5000; ++i) {
        std::string s;
        for (int k = len(rng); k > 0; --k)
            s += alphabet[pick(rng)];
        table.push_back(s);
    }
    for (const std::string& s : table) {
        // vgiSqueezeAscii changes its argument in place, so it works on a copy and the original
        // stays available for the Qt path and the failure message.
        std::string ours = s;
        vgiSqueezeAscii(ours);
        // fromLatin1 maps each byte to the code point of the same value, so the byte path and the
        // QString path see the same characters.
        const QString qt = TGIS_LayerVGI::txtOdstranMedzery(
            vgiCleanControls(QString::fromLatin1(s.data(), qsizetype(s.size()))));
        ASSERT_EQ(QString::fromLatin1(ours.data(), qsizetype(ours.size())), qt)
            << "input " << testing::PrintToString(s);
    }
}

// A coordinate record ("&L", "L", "NL" and the rest) is the squeezed text of its parts, whether it
// is built in a fixed buffer (short ASCII prefix and suffix, plain numbers) or not: long suffixes,
// huge, odd and missing numbers, controls and both decimal separators.
TEST(VgiWriteFormat, CoordinateRecordsAreTheSqueezedText) {
    // The prefixes include an empty one and ones made of blanks and tabs, so the squeezing must
    // remove leading and doubled whitespace the same way on both paths.
    const char* prefixes[] = {"&L P ", " L ", " NL ", "   P ", "", "\tL\t"};
    const QString longSuffix = QStringLiteral(" K=1 ") + QString(400, QLatin1Char('x'));
    const QString suffixes[] = {QString(), QStringLiteral(" K=83"), QStringLiteral("S=1 B=010002 C=0003 "),
                                QStringLiteral(" a\tb\r\n"), longSuffix};
    // Negative kit coordinates are written as absolute values (-10 becomes "10.00"). The set adds
    // huge values, values just below and at a hundredth, NaN and an infinite height.
    const TGIS_Point3D points[] = {{-400000.125, -1203985.375, 0, 0},
                                   {-10, -10, 12.5, 0},
                                   {0.004999, 0.005, -3, 0},
                                   {-1e15, -2e15, 1e16, 0},
                                   {-999999999999999.9, -1.005, 99.995, 0},
                                   {std::numeric_limits<double>::quiet_NaN(), 1, 1, 0},
                                   {1, 2, std::numeric_limits<double>::infinity(), 0}};
    TGIS_LayerVGI layer;
    TGIS_LayerVector source;
    TGIS_Shape* shape = source.CreateShape(TGIS_ShapeType::Point);
    const vgi::TVastorObjektEntity key;
    bool start = true;
    for (const QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        zeq::formatSettings().decimalSeparator = sep;
        for (const char* prefix : prefixes)
            for (const QString& suffix : suffixes)
                for (const TGIS_Point3D& p : points) {
                    SCOPED_TRACE(testing::Message()
                                 << "prefix '" << prefix << "' suffix '" << suffix.left(20).toStdString()
                                 << "' point " << p.X << " " << p.Y << " " << p.Z << " sep "
                                 << char(sep.unicode()));
                    // In this record only the height follows the decimal separator; X and Y are
                    // expected with '.' whatever sep is.
                    QString text = QString::fromLatin1(prefix) + QString::number(std::fabs(p.X), 'f', 2) +
                                   QLatin1Char(' ') + QString::number(std::fabs(p.Y), 'f', 2);
                    // A Z item is expected only for a positive height, so the point with Z=-3 gets
                    // none, while the infinite height gets " Z=" with Qt's text for infinity.
                    if (p.Z > 0)
                        text += QStringLiteral(" Z=") +
                                QString::number(p.Z, 'f', 2).replace(QLatin1Char('.'), sep);
                    // The blank before the suffix can double an existing one; the squeeze in the
                    // expected text removes such runs.
                    text += QLatin1Char(' ') + suffix;
                    const QString expected =
                        TGIS_LayerVGI::txtOdstranMedzery(vgiCleanControls(text)) + QStringLiteral("\r\n");
                    // Both overloads of ZapisRiadok, QLatin1String and QString, must produce the
                    // same bytes.
                    for (bool latin1 : {true, false}) {
                        // A fresh stream for each call means the data holds just this one record.
                        TGIS_MemoryStream ms(QByteArray(), 1250);
                        VgiShapeWriter w(layer, ms, *shape, 0, key, start, nullptr);
                        if (latin1)
                            w.ZapisRiadok(QLatin1String(prefix), p, suffix);
                        else
                            w.ZapisRiadok(QString::fromLatin1(prefix), p, suffix);
                        ms.Close();
                        ASSERT_EQ(QString::fromLatin1(ms.data()), expected) << (latin1 ? "latin1" : "text");
                    }
                }
    }
    // formatSettings is shared by every later test, and this plain TEST has no fixture TearDown,
    // so the '.' separator is put back here.
    zeq::formatSettings().decimalSeparator = QLatin1Char('.');
}

} // namespace
