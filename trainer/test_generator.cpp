/*
 * Builds the question and answer order tables and shuffles them with the PlatformRandom the caller
 * passes in. exchangeOnce makes at most one random exchange inside a 1-based range of a table.
 * shuffleQuestionBlocks repeats that exchange over every 100-question block for a random number of
 * rounds, and drawnQuestionNumbers then takes the first five entries of each block.
 */
#include "trainer/test_generator.h"

#include <utility>

namespace zeq {

OtazkyTable identityOtazky() {
    OtazkyTable t{};
    for (int i = 0; i < kQuestionCount; ++i)
        t[i] = i + 1;
    return t;
}

OdpovedTable identityOdpoved() {
    return {1, 2, 3, 4};
}

namespace {
// The exchange loop shared by uprav100 and uprav4: positions are 1-based into table + offset.
template <class Table>
void exchangeOnce(Table& table, int offset, qint32 range, int maxAttempts, int maxExchanges,
                  PlatformRandom& rng) {
    int attempts = 0;
    int exchanges = 0;
    qint32 a = 0;
    qint32 b = 0;
    do {
        // a and b are 1-based positions, so the index is offset + a - 1: with offset 100 and a
        // equal to 1, the entry at index 100 is swapped, which is the first entry of the second
        // block.
        a = rng.random(range) + 1;
        b = rng.random(range) + 1;
        ++attempts;
        if (a != b) {
            ++exchanges;
            std::swap(table[offset + a - 1], table[offset + b - 1]);
        }
    } while (!(a != b || attempts > maxAttempts || exchanges > maxExchanges));
}
} // namespace

void uprav100(OtazkyTable& otazky, int s, PlatformRandom& rng) {
    exchangeOnce(otazky, s, kBlockSize, 200, 100, rng);
}

void uprav4(OdpovedTable& odpoved, PlatformRandom& rng) {
    exchangeOnce(odpoved, 0, 4, 8, 4, rng);
}

int shuffleQuestionBlocks(OtazkyTable& otazky, PlatformRandom& rng) {
    // The round count is drawn from the same generator before any exchange takes place, so drawing
    // it also moves the generator's sequence forward.
    const int rounds = rng.random(25) + 100;
    for (int round = 0; round < rounds; ++round)
        for (int s = 0; s < kQuestionCount; s += kBlockSize)
            uprav100(otazky, s, rng);
    return rounds;
}

std::array<qint32, kTestQuestionCount> drawnQuestionNumbers(const OtazkyTable& otazky) {
    std::array<qint32, kTestQuestionCount> drawn{};
    int poradie = 0;
    for (int b = 0; b < kQuestionCount / kBlockSize; ++b)
        for (int j = 1; j <= kQuestionsPerBlock; ++j)
            drawn[poradie++] = otazky[kBlockSize * b + j - 1];
    return drawn;
}

QString UrciOdpoved(int poradieopovede, int odpoved, const BankAnswers& bank, qint32& correct) {
    switch (odpoved) {
    case 1:
        // Only bank answer 1 is the correct one, so only this case writes correct; the other cases
        // leave it unchanged.
        correct = poradieopovede;
        return bank.odpoved1Spravna;
    case 2:
        return bank.odpoved2;
    case 3:
        return bank.odpoved3;
    case 4:
        return bank.odpoved4;
    default:
        return {};
    }
}

} // namespace zeq
