#pragma once
// The exam trainer's data module: both database connections, every dataset of the program, the
// test-generation state and the small SQL routines on the scratch query. One instance lives for
// the program's lifetime (DataModuleVastorixMain).
#include "platform/core/clock.h"
#include "platform/core/platform_random.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/dataset.h"
#include "trainer/kopiruj_stlpec.h"

#include <QObject>
#include <array>
#include <stdexcept>

namespace zeq {

// A fixed array indexed from 1, as the test-generation tables are.
template <int N> class OneBasedArray {
public:
    qint32& operator[](int i) { return data_.at(check(i)); }
    qint32 operator[](int i) const { return data_.at(check(i)); }
    static constexpr int size() { return N; }

private:
    static size_t check(int i) {
        if (i < 1 || i > N)
            throw std::out_of_range("index out of range");
        return size_t(i - 1);
    }
    std::array<qint32, N> data_{};
};

// The MySQL driver link: its driver identifier and the client-library path it is given.
struct MysqlDriverLink {
    QString DriverID = QStringLiteral("mariaDB");
    QString VendorLib;
};

class TDataModuleVastorixMain : public QObject {
    Q_OBJECT
public:
    // programFolder: P, with its trailing "/". Runs DataModuleCreate; opens no connection.
    explicit TDataModuleVastorixMain(const QString& programFolder, QObject* parent = nullptr);
    ~TDataModuleVastorixMain() override;

    const QString& programFolder() const { return programFolder_; }
    // The question bank's connection settings file (by default beside the program).
    void setConnectionSettingsFile(const QString& path) { connectionSettingsFile_ = path; }
    const QString& connectionSettingsFile() const { return connectionSettingsFile_; }

    // Components.
    Connection fdconvastor{QStringLiteral("fdconvastor"), QStringLiteral("QMYSQL")};
    MysqlDriverLink fdphysmysqldrvrlnkvastor;
    Connection fdconTest{QStringLiteral("fdconTest"), QStringLiteral("QSQLITE")};
    Dataset fdpqryzeqotazky{QStringLiteral("fdpqryzeqotazky"), &fdconvastor};
    Dataset fdpqryzeqotazkyVyber{QStringLiteral("fdpqryzeqotazkyVyber"), &fdconvastor};
    Dataset fdpqryzeqotazkyTest{QStringLiteral("fdpqryzeqotazkyTest"), &fdconvastor};
    Dataset fdpqryzeqotazkyPocet{QStringLiteral("fdpqryzeqotazkyPocet"), &fdconvastor};
    Dataset fdpqryzeqotazkyPocetKompletne{QStringLiteral("fdpqryzeqotazkyPocetKompletne"), &fdconvastor};
    Dataset fdpqryTest{QStringLiteral("fdpqryTest"), &fdconTest};
    Dataset fdpqryTesty{QStringLiteral("fdpqryTesty"), &fdconTest};
    Dataset fdpqryVysledok{QStringLiteral("fdpqryVysledok"), &fdconTest};
    Dataset fdpqryRegister{QStringLiteral("fdpqryRegister"), &fdconTest};

    // The clock behind RandomStart's start value, the time stamps of a test and the counter that
    // seeds it (the system clock unless a test installs another; not owned).
    Clock& clock() const { return *clock_; }
    void setClock(Clock* clock) { clock_ = clock ? clock : &systemClock(); }

    // State.
    qint32 RandomStart = 0;
    qint32 testID = -1;
    QString testIDmail;
    QString commonuser;
    OneBasedArray<600> otazky;
    OneBasedArray<4> odpoved;
    // The generator of the shuffles; seeded anew for every test.
    PlatformRandom random;

    // Test generation (trainer/vastor_test_generation.cpp). Creates test number
    // UrciMaxCislo("VYSLEDKY", "TESTID") + 1 with its vysledky row and up to 30 test rows, and
    // returns the number in test (also left in testID). Returns false when it stopped on a failure,
    // which has then been shown: when the highest test number cannot be read nothing is written and
    // test is left as it was; a later failure leaves the rows written so far.
    bool VytvorTest(qint32& test);

    // Asks the question bank for one row, opening its connection again when it was lost; throws
    // DatabaseError when the bank does not answer. Roads that read the bank call it before they
    // change what the windows show, so that a bank that is away leaves them as they were.
    void requireQuestionBank();

    // Handlers.
    void DataModuleCreate();
    void fdphysmysqldrvrlnkvastorDriverCreated();
    void fdpqryTestCalcFields(Dataset& DataSet);
    // Scoring of a test row: BODY := 2 when ODPOVED equals ODPOVEDSPRAVNA, else 0.
    void fdpqryTestBeforePost(Dataset& DataSet);
    // Author stamps (added with the review pages).
    void fdpqryzeqotazkyTestBeforePost(Dataset& DataSet);
    void fdpqryzeqotazkyPocetKompletneBeforePost(Dataset& DataSet);
    // Before post of a users table (no dataset of the program is bound to it): the defaults of
    // zeqNastavNahradneFD, then TYPE "customer" when it is NULL or empty.
    void fdqryUzivateliaBeforePost(Dataset& DataSet);

    // SQL routines on fdpqryRegister. Table and column names must be plain identifiers; conditions
    // and assignments are the program's own texts, never user input. A failure is shown as a
    // warning and the routine returns its default.
    int UrciMaxCislo(const QString& Tabulka, const QString& Stlpec);
    int UrciPocet(const QString& Tabulka, const QString& Stlpec, const QString& Podmienka);
    void TableDeleteData(const QString& table, const QString& condiction);
    double TableSumFloat(const QString& table, const QString& stlpec, const QString& vyber);
    int TableSumInteger(const QString& table, const QString& stlpec, const QString& vyber);
    void TableUpdateData(const QString& table, const QString& data, const QString& condiction);

    void KopirujStlpec(KopirujStlpecGrid& view, int column, int typ) {
        zeq::KopirujStlpec(view, column, typ);
    }

private:
    void setUpQueries();
    // Nested steps of VytvorTest.
    void uprav4();
    void pridajOtazku(int poradie, int cislootazky);
    void connectQuestionBank(Connection& c);

    Clock* clock_ = &systemClock();
    QString programFolder_;
    QString connectionSettingsFile_;
};

// The program's one data module (set while it exists).
extern TDataModuleVastorixMain* DataModuleVastorixMain;

} // namespace zeq
