#pragma once
// The shuffles behind a new test, as pure functions over the data module's two tables:
// `otazky` (question numbers 1..600 in six blocks of 100) and `odpoved` (the order of the four bank
// answers). Both tables are stored 0-based here; the routines' 1-based positions are converted
// inside. The data module keeps the tables and the generator for the whole program run.
#include "platform/core/platform_random.h"

#include <QString>
#include <array>

namespace zeq {

inline constexpr int kQuestionCount = 600;
inline constexpr int kBlockSize = 100;
inline constexpr int kQuestionsPerBlock = 5;
inline constexpr int kTestQuestionCount = 30;

using OtazkyTable = std::array<qint32, kQuestionCount>;
using OdpovedTable = std::array<qint32, 4>;

// Identity order: otazky[i] = i + 1, odpoved[i] = i + 1.
OtazkyTable identityOtazky();
OdpovedTable identityOdpoved();

// One exchange inside the block that starts after index s (0, 100, ..., 500): pairs a, b :=
// Random(100) + 1 (a first) are drawn until they differ, at most 201 pairs; the first differing
// pair is exchanged (none when all 201 pairs were equal).
void uprav100(OtazkyTable& otazky, int s, PlatformRandom& rng);

// One exchange in the answer order: the same loop with Random(4) + 1, at most 9 pairs.
void uprav4(OdpovedTable& odpoved, PlatformRandom& rng);

// Step 7 of creating a test: rounds := Random(25) + 100, then that many rounds of uprav100 over
// the six blocks in order. Returns rounds.
int shuffleQuestionBlocks(OtazkyTable& otazky, PlatformRandom& rng);

// Step 9: the first five entries of every block, block by block; entry k (0-based) gets the order
// number k + 1.
std::array<qint32, kTestQuestionCount> drawnQuestionNumbers(const OtazkyTable& otazky);

// The four answers of a bank row.
struct BankAnswers {
    QString odpoved1Spravna;
    QString odpoved2;
    QString odpoved3;
    QString odpoved4;
};

// The text for letter position poradieopovede (1..4) showing bank answer odpoved (1..4): the
// correct answer for 1 (and then correct := poradieopovede), ODPOVED2..4 for 2..4, empty for any
// other value.
QString UrciOdpoved(int poradieopovede, int odpoved, const BankAnswers& bank, qint32& correct);

} // namespace zeq
