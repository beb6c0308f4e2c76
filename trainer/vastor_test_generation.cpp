// Test generation: a new vysledky row and up to 30 test rows, five questions from each hundred of
// the bank's numbers, each with its four answers in a shuffled order.
#include "platform/core/day_number.h"
#include "platform/core/event_guard.h"
#include "trainer/test_generator.h"
#include "trainer/vastor_data_main.h"
#include "utility/zeq_utility_database.h"

namespace zeq {

namespace {

OtazkyTable toTable(const OneBasedArray<600>& otazky) {
    OtazkyTable t{};
    for (int i = 1; i <= kQuestionCount; ++i)
        t[size_t(i - 1)] = otazky[i];
    return t;
}

void fromTable(const OtazkyTable& t, OneBasedArray<600>& otazky) {
    for (int i = 1; i <= kQuestionCount; ++i)
        otazky[i] = t[size_t(i - 1)];
}

} // namespace

void TDataModuleVastorixMain::uprav4() {
    OdpovedTable t{odpoved[1], odpoved[2], odpoved[3], odpoved[4]};
    zeq::uprav4(t, random);
    for (int i = 1; i <= 4; ++i)
        odpoved[i] = t[size_t(i - 1)];
}

bool TDataModuleVastorixMain::VytvorTest(qint32& test) {
    try {
        // The questions come from the bank: one that is away is told before anything is written
        // to the results file, which would otherwise keep a test without questions.
        requireQuestionBank();
        if (!fdpqryzeqotazkyVyber.isOpen())
            fdpqryzeqotazkyVyber.open();
        // A failed read of the highest number has been shown; going on would make test 0 and
        // remove the rows of an earlier test 0.
        const int highest = UrciMaxCislo(QStringLiteral("VYSLEDKY"), QStringLiteral("TESTID"));
        if (highest < 0)
            return false;
        testID = highest + 1;

        if (!fdpqryVysledok.isOpen())
            fdpqryVysledok.open();
        fdpqryVysledok.append();
        fdpqryVysledok.field(QStringLiteral("TESTID")).setAsInteger(testID);
        fdpqryVysledok.field(QStringLiteral("BODY")).setAsInteger(0);
        fdpqryVysledok.field(QStringLiteral("CAS")).setAsDateTime(dayNumberFromDateTime(clock().now()));
        // An empty text, not NULL (a null string would be bound as NULL).
        fdpqryVysledok.field(QStringLiteral("POZNAMKA")).setAsString(QStringLiteral(""));
        fdpqryVysledok.post();
        zeqCommitUpdates(fdpqryVysledok);
        if (fdpqryTesty.isOpen())
            fdpqryTesty.refresh();

        test = testID;

        random.setSeed64(RandomStart);
        random.randomize(clock().counter());

        const QString condition = QStringLiteral("testid=") + QString::number(testID);
        TableDeleteData(QStringLiteral("TEST"), condition);
        TableUpdateData(QStringLiteral("VYSLEDKY"), QStringLiteral("BODY=0"), condition);

        OtazkyTable shuffled = toTable(otazky);
        shuffleQuestionBlocks(shuffled, random);
        fromTable(shuffled, otazky);

        if (fdpqryTest.isOpen())
            fdpqryTest.close();
        fdpqryTest.setParam(QStringLiteral("test"), testID);
        fdpqryTest.open();

        int poradie = 0;
        for (int b = 0; b <= 5; ++b)
            for (int j = 1; j <= kQuestionsPerBlock; ++j) {
                ++poradie;
                pridajOtazku(poradie, otazky[kBlockSize * b + j]);
            }
        if (fdpqryTest.isEmpty()) {
            // None of the drawn numbers is in the bank: a test without questions is not kept,
            // so that it counts in no list and no average.
            TableDeleteData(QStringLiteral("VYSLEDKY"), condition);
            fdpqryVysledok.refresh();
            throw DatabaseError(QStringLiteral("v databáze otázok nie je žiadna z otázok č. 1 až %1, "
                                               "test sa nedá vytvoriť")
                                    .arg(kQuestionCount));
        }
        return true;
    } catch (const std::exception& e) {
        reportException(e);
        return false;
    }
}

void TDataModuleVastorixMain::pridajOtazku(int poradie, int cislootazky) {
    if (!fdpqryzeqotazkyVyber.isOpen())
        fdpqryzeqotazkyVyber.open();
    if (!fdpqryzeqotazkyVyber.locate(QStringLiteral("PORCISLO"), cislootazky))
        return;
    Dataset& bank = fdpqryzeqotazkyVyber;
    fdpqryTest.append();
    fdpqryTest.field(QStringLiteral("TESTID")).setAsInteger(testID);
    fdpqryTest.field(QStringLiteral("TESTPORADIE")).setAsInteger(poradie);
    fdpqryTest.field(QStringLiteral("OTAZKACISLO")).setAsInteger(cislootazky);
    fdpqryTest.field(QStringLiteral("SKUPINA")).setAsString(bank.field(QStringLiteral("SKUPINA")).asString());
    fdpqryTest.field(QStringLiteral("OTAZKA")).setAsString(bank.field(QStringLiteral("OTAZKA")).asString());

    qint32 correct = -1;
    uprav4();
    const BankAnswers answers{bank.field(QStringLiteral("ODPOVED1SPRAVNA")).asString(),
                              bank.field(QStringLiteral("ODPOVED2")).asString(),
                              bank.field(QStringLiteral("ODPOVED3")).asString(),
                              bank.field(QStringLiteral("ODPOVED4")).asString()};
    // Field names as texts of the program: found by their address, not made and hashed per row.
    static const QString letters[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                      QStringLiteral("D")};
    for (int p = 1; p <= 4; ++p)
        fdpqryTest.field(letters[p - 1]).setAsString(UrciOdpoved(p, odpoved[p], answers, correct));

    fdpqryTest.field(QStringLiteral("ODPOVEDSPRAVNA")).setAsInteger(correct);
    fdpqryTest.field(QStringLiteral("ODPOVED")).setAsInteger(-1);
    fdpqryTest.field(QStringLiteral("CAS")).setAsDateTime(0);
    fdpqryTest.field(QStringLiteral("BODY")).setAsInteger(0);
    fdpqryTest.post();
    zeqCommitUpdates(fdpqryTest);
}

} // namespace zeq
