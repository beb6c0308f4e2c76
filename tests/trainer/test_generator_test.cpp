/*
 * Checks the test draw. shuffleQuestionBlocks reorders the question table within blocks of 100
 * using PlatformRandom, and drawnQuestionNumbers takes 30 numbers from it, five from each block.
 * uprav4 then reorders the four answers once per question, and UrciOdpoved maps a shown position
 * to a bank answer. Fixed seeds pin exact results, and a thousand-seed loop checks the block,
 * distinctness and permutation rules.
 */
#include "trainer/test_generator.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zeq;

namespace {
// Position (1..4) of bank answer 1, i.e. ODPOVEDSPRAVNA of a question placed with this order.
int correctPosition(const OdpovedTable& odpoved) {
    // correct stays −1 unless some position holds bank answer 1, so the result is the position p
    // with odpoved[p−1] == 1.
    qint32 correct = -1;
    const BankAnswers bank{"right", "w2", "w3", "w4"};
    for (int p = 1; p <= 4; ++p)
        UrciOdpoved(p, odpoved[p - 1], bank, correct);
    return correct;
}
} // namespace

TEST(TestGenerator, FirstExchangeFromSeed12345SwapsPositions29And8) {
    PlatformRandom rng(12345);
    // With seed 12345 this first value is 109, the same value shuffleQuestionBlocks returns in the
    // next test.
    EXPECT_EQ(rng.random(25) + 100, 109);
    OtazkyTable otazky = identityOtazky();
    uprav100(otazky, 0, rng);
    EXPECT_EQ(otazky[29 - 1], 8);
    EXPECT_EQ(otazky[8 - 1], 29);
    // Putting positions 29 and 8 (indices 28 and 7) back must restore the identity table.
    otazky[28] = 29;
    otazky[7] = 8;
    EXPECT_EQ(otazky, identityOtazky()); // nothing else moved
}

TEST(TestGenerator, WholeDrawFromSeed12345) {
    // Expected values from a separate model of the same rules, written independently of this code.
    PlatformRandom rng(12345);
    OtazkyTable otazky = identityOtazky();
    OdpovedTable odpoved = identityOdpoved();
    // Each group of five drawn numbers below falls in one hundred: 72, 8, 1, 89, 71 in 1..100,
    // then 139..195, and so on up to 502..567.
    EXPECT_EQ(shuffleQuestionBlocks(otazky, rng), 109);
    const auto drawn = drawnQuestionNumbers(otazky);
    const std::array<qint32, 30> expectedNumbers = {72,  8,   1,   89,  71,  139, 190, 170, 195, 175,
                                                    270, 253, 290, 227, 274, 378, 383, 399, 335, 377,
                                                    415, 451, 403, 479, 405, 567, 502, 503, 513, 520};
    EXPECT_EQ(drawn, expectedNumbers);
    const int expectedCorrect[30] = {1, 1, 2, 3, 2, 1, 4, 4, 3, 3, 3, 3, 1, 1, 1,
                                     2, 2, 1, 1, 4, 4, 4, 3, 3, 4, 1, 4, 3, 3, 3};
    // uprav4 keeps reordering the same table, so each expected position depends on every earlier
    // call and on the draws the shuffle consumed.
    for (int i = 0; i < 30; ++i) {
        uprav4(odpoved, rng);
        EXPECT_EQ(correctPosition(odpoved), expectedCorrect[i]) << "question " << i + 1;
    }
}

TEST(TestGenerator, SameSeedAndTablesGiveTheSameTest) {
    // The tables are taken by value, so each call starts from the same state; n*10 + position
    // packs a question and its correct letter, e.g. 72 with 1 gives 721.
    auto draw = [](quint32 seed, OtazkyTable otazky, OdpovedTable odpoved) {
        PlatformRandom rng(seed);
        shuffleQuestionBlocks(otazky, rng);
        std::vector<int> out;
        for (qint32 n : drawnQuestionNumbers(otazky)) {
            uprav4(odpoved, rng);
            out.push_back(n * 10 + correctPosition(odpoved));
        }
        return out;
    };
    EXPECT_EQ(draw(99, identityOtazky(), identityOdpoved()), draw(99, identityOtazky(), identityOdpoved()));
    // Only this one pair of seeds is checked for giving a different test.
    EXPECT_NE(draw(99, identityOtazky(), identityOdpoved()), draw(100, identityOtazky(), identityOdpoved()));
}

TEST(TestGenerator, ManySeedsKeepBlocksAndDrawFiveDistinctFromEachHundred) {
    // The tables are never reset between tests, so each seed continues from the previous one.
    OtazkyTable otazky = identityOtazky();
    OdpovedTable odpoved = identityOdpoved();
    PlatformRandom rng;
    for (quint32 seed = 0; seed < 1000; ++seed) {
        // The product is formed in qint64, so it does not overflow 32 bits for seeds up to 999.
        rng.setSeed64(qint64(seed) * 2654435761LL);
        shuffleQuestionBlocks(otazky, rng);
        for (int b = 0; b < 6; ++b) {
            std::array<qint32, 100> block;
            std::copy_n(otazky.begin() + 100 * b, 100, block.begin());
            // Sorted, block b must be exactly 100b+1..100b+100, so numbers only move within their
            // own block.
            std::sort(block.begin(), block.end());
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(block[i], 100 * b + i + 1) << "seed " << seed << " block " << b;
        }
        const auto drawn = drawnQuestionNumbers(otazky);
        QSet<qint32> seen;
        for (int k = 0; k < 30; ++k) {
            // Order k comes from block k/5; e.g. drawn 100 gives 99/100 = 0 and drawn 101 gives 1.
            ASSERT_EQ((drawn[k] - 1) / 100, k / 5) << "seed " << seed << " order " << k + 1;
            seen.insert(drawn[k]);
            uprav4(odpoved, rng);
            OdpovedTable sorted = odpoved;
            // Sorting to the identity means the answer order is still a permutation of 1..4.
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, identityOdpoved());
        }
        ASSERT_EQ(seen.size(), 30) << "seed " << seed;
    }
}

TEST(TestGenerator, Uprav4ChangesTheOrderByOneExchange) {
    PlatformRandom rng(5);
    OdpovedTable odpoved = identityOdpoved();
    for (int i = 0; i < 200; ++i) {
        const OdpovedTable before = odpoved;
        uprav4(odpoved, rng);
        int differing = 0;
        for (int p = 0; p < 4; ++p)
            differing += before[p] != odpoved[p];
        // Two differing places are one exchange; none means the pair drawn was equal or no
        // exchange was made.
        ASSERT_TRUE(differing == 2 || differing == 0);
    }
}

TEST(TestGenerator, Uprav4GivesUpAfterNineEqualPairs) {
    // Find a state whose first nine pairs of Random(4) are all equal (about one in 262,144).
    quint32 seed = 0;
    for (;; ++seed) {
        PlatformRandom probe(seed);
        int equal = 0;
        // The short-circuit stops at the first unequal pair, so no values are drawn after nine
        // equal pairs.
        while (equal < 9 && probe.random(4) == probe.random(4))
            ++equal;
        if (equal == 9)
            break;
    }
    PlatformRandom rng(seed);
    OdpovedTable odpoved = identityOdpoved();
    uprav4(odpoved, rng);
    EXPECT_EQ(odpoved, identityOdpoved());
    PlatformRandom expected(seed);
    // Each random(4) is taken as one step, so 18 steps are nine pairs, no more.
    for (int i = 0; i < 18; ++i)
        expected.step();
    EXPECT_EQ(rng.state(), expected.state()); // exactly nine pairs drawn
}

TEST(TestGenerator, UrciOdpovedMapsBankAnswersToLetters) {
    const BankAnswers bank{"správna", "druhá", "tretia", "štvrtá"};
    struct Case {
        int position, answer;
        const char* text;
        int correct;
    } cases[] = {{1, 1, "správna", 1}, {3, 1, "správna", 3}, {2, 2, "druhá", -1}, {4, 3, "tretia", -1},
                 {1, 4, "štvrtá", -1}, {2, 0, "", -1},       {2, 5, "", -1}};
    // Only bank answer 1 sets correct to the position; answers 2..4 give their text and leave −1,
    // and 0 or 5 give empty text.
    for (const auto& c : cases) {
        qint32 correct = -1;
        EXPECT_EQ(UrciOdpoved(c.position, c.answer, bank, correct), QString::fromUtf8(c.text));
        EXPECT_EQ(correct, c.correct);
    }
}
