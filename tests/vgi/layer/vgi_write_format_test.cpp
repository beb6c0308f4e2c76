// The writer's direct number and record texts against the Qt texts they stand for: fixed numbers
// as QString::number(value, 'f', decimals) writes them (halfway values included), and the squeezed
// ASCII record as txtOdstranMedzery(vgiCleanControls(...)).
#include "vgi/layer/gis_layer_vgi_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

void expectSameNumber(double v, int decimals) {
    const QString qt = QString::number(v, 'f', decimals);
    std::string ours;
    vgiAppendFixed(ours, v, decimals);
    ASSERT_EQ(ours, qt.toStdString()) << "value " << v << " decimals " << decimals;
    std::string comma;
    vgiAppendFixed(comma, v, decimals, ',');
    ASSERT_EQ(QString::fromStdString(comma), QString(qt).replace(QLatin1Char('.'), QLatin1Char(',')));
    ASSERT_EQ(vgiFixed(v, decimals), qt);
}

TEST(VgiWriteFormat, FixedNumbersAreQtsText) {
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
    for (int d : {0, 1, 2, 4})
        for (double v : table)
            expectSameNumber(v, d);
}

TEST(VgiWriteFormat, RandomCoordinatesAndHalvesAreQtsText) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> any(0, 2e6);
    std::uniform_int_distribution<int> whole(0, 2000000), eighths(0, 7), thirtyseconds(0, 31);
    for (int i = 0; i < 20000; ++i) {
        for (int d : {0, 1, 2, 4}) {
            expectSameNumber(any(rng), d);
            expectSameNumber(whole(rng) + eighths(rng) / 8.0, d);
            expectSameNumber(whole(rng) + thirtyseconds(rng) / 32.0, d);
            expectSameNumber(whole(rng) / 100.0, d);
        }
    }
}

TEST(VgiWriteFormat, SqueezedAsciiIsTheSqueezedText) {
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
    std::mt19937 rng(3);
    const char alphabet[] = {' ', '\t', 'a', '\r', '\n', '\x7f', '1', '\x01', '='};
    std::uniform_int_distribution<int> len(0, 12), pick(0, int(sizeof alphabet) - 1);
    for (int i = 0; i < 5000; ++i) {
        std::string s;
        for (int k = len(rng); k > 0; --k)
            s += alphabet[pick(rng)];
        table.push_back(s);
    }
    for (const std::string& s : table) {
        std::string ours = s;
        vgiSqueezeAscii(ours);
        const QString qt = TGIS_LayerVGI::txtOdstranMedzery(
            vgiCleanControls(QString::fromLatin1(s.data(), qsizetype(s.size()))));
        ASSERT_EQ(QString::fromLatin1(ours.data(), qsizetype(ours.size())), qt)
            << "input " << testing::PrintToString(s);
    }
}

} // namespace
