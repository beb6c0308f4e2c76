// Creating a test (VytvorTest: the vysledky row, the clean-up statements and 30 test rows drawn from
// the question bank on a MariaDB server) against the same writes made directly with QSqlQuery on the
// same kind of results file, each committed on its own in both, so that the cost of the dataset layer
// and the data module shows as a ratio. The results file lies on disk and on tmpfs (/dev/shm), where
// the disk no longer hides the layers' cost.
//
//   vytvor_test_bench [--conn FILE] [--pairs P] [--warm W]
//
// Cold runs: each measurement is a fresh process of this program (--one ours|direct FOLDER) with a
// fresh results file, P pairs (25 unless told). Both kinds of process make the same untimed set-up
// (the data module on the fresh file, the datasets the test window keeps open, the bank read once,
// the rows to write read from an earlier test), so both start from the same state; then one times
// VytvorTest, the other the same writes made directly on the data module's own results connection.
// Warm runs: one data module and one direct file in this process, W alternated pairs after a
// discarded one. Both sides alternate, and which goes first alternates too.
//
// The bank's connection comes from FILE (the program's connection settings format, as written by
// scripts/mariadb-start) or from ZEQ_TEST_MARIADB_CONN_FILE; without either the run is skipped.
// The bank should hold the demo questions (scripts/mariadb-start FOLDER PORT CONN --demo).
#include "bench_pairs.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "trainer/vastor_data_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Failures go to the terminal instead of a message box.
class PrintedDialogs : public zeq::Dialogs {
public:
    int messageDlg(const QString& text, zeq::MsgDlgType, zeq::MsgDlgButtons buttons, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return zeq::firstButtonResult(buttons);
    }
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return {};
    }
};

// An installation root with an empty results file made from the install schema.
struct Root {
    explicit Root(const QString& folder) : dir(folder + QStringLiteral("/vytvor_bench-XXXXXX")) {}
    QTemporaryDir dir;
    QString program() const { return dir.path() + QStringLiteral("/BIN/WIN64/"); }
    QString results() const { return dir.path() + QStringLiteral("/data/zeq.vastor.dorvinka.db"); }
    bool make() {
        QDir().mkpath(program());
        QDir().mkpath(dir.path() + QStringLiteral("/data"));
        QFile schema(QStringLiteral(ZEQ_SOURCE_DIR "/data/sql/results-schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            return false;
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), results()});
        if (!p.waitForStarted())
            return false;
        p.write(schema.readAll());
        p.closeWriteChannel();
        p.waitForFinished();
        return p.exitCode() == 0;
    }
};

double millisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The data module of one results file, with the datasets the test window keeps open and the bank
// read once, as in the program; none of this is timed.
struct Ours {
    zeq::TDataModuleVastorixMain dm;
    Ours(const Root& root, const QString& conn) : dm(root.program()) {
        dm.setConnectionSettingsFile(conn);
        dm.fdpqryVysledok.open();
        dm.fdpqryTesty.open();
        dm.fdpqryzeqotazkyVyber.open();
    }
    // One VytvorTest, timed.
    double run() {
        qint32 test = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = dm.VytvorTest(test);
        const double ms = millisecondsSince(t0);
        return ok ? ms : -1;
    }
};

// A QSQLITE connection of its own on a results file, removed with it.
struct OwnConnection {
    QString name;
    QSqlDatabase db;
    OwnConnection(const QString& connectionName, const QString& file)
        : name(connectionName), db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName)) {
        db.setDatabaseName(file);
        db.open();
    }
    ~OwnConnection() {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

// The test rows a generated test wrote, read back to be written again directly.
std::vector<QVariantList> readRows(const QString& results) {
    std::vector<QVariantList> rows;
    OwnConnection from(QStringLiteral("bench-read"), results);
    QSqlQuery q(from.db);
    q.exec(QStringLiteral("SELECT TESTPORADIE, OTAZKACISLO, SKUPINA, OTAZKA, A, B, C, D, ODPOVEDSPRAVNA, "
                          "ODPOVED, CAS, BODY FROM test WHERE TESTID=(SELECT MAX(TESTID) FROM test) "
                          "ORDER BY TESTPORADIE"));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 12; ++i)
            row << q.value(i);
        rows.push_back(row);
    }
    return rows;
}

// The same writes made directly with QSqlQuery on a results file of its own, each committed on its
// own as the program does: the vysledky row, the clean-up statements and the test rows.
struct Direct {
    QSqlDatabase db;
    std::vector<QVariantList> rows;
    int test = 0;
    Direct(QSqlDatabase database, std::vector<QVariantList> r)
        : db(std::move(database)), rows(std::move(r)) {}
    double run() {
        ++test;
        const auto t0 = std::chrono::steady_clock::now();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO vysledky (TESTID, BODY, CAS, POZNAMKA) VALUES (?, 0, ?, '')"));
        q.addBindValue(test);
        q.addBindValue(QStringLiteral("2025-01-01 10:00:00.000"));
        bool ok = q.exec();
        ok = q.exec(QStringLiteral("DELETE FROM TEST WHERE testid=%1").arg(test)) && ok;
        ok = q.exec(QStringLiteral("UPDATE VYSLEDKY SET BODY=0 WHERE (testid=%1)").arg(test)) && ok;
        q.prepare(
            QStringLiteral("INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, SKUPINA, OTAZKA, A, B, C, "
                           "D, ODPOVEDSPRAVNA, ODPOVED, CAS, BODY) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (const QVariantList& row : rows) {
            q.addBindValue(test);
            for (const QVariant& v : row)
                q.addBindValue(v);
            ok = q.exec() && ok;
        }
        const double ms = millisecondsSince(t0);
        return ok ? ms : -1;
    }
};

bool allRan(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return x >= 0; });
}

void printLine(const char* what, const QString& fs, size_t pairs, const std::vector<double>& ours,
               const std::vector<double>& direct) {
    const bench::Spread o = bench::spread(ours), d = bench::spread(direct);
    std::printf("%s %-6s %zu pairs: VytvorTest %6.2f ms (%.2f-%.2f)  the same writes directly %6.2f ms "
                "(%.2f-%.2f)  ratio %.2f%s\n",
                what, qPrintable(fs), pairs, o.median, o.min, o.max, d.median, d.min, d.max,
                d.median > 0 ? o.median / d.median : 0.0,
                allRan(ours) && allRan(direct) ? "" : "  FAILED RUNS");
}

// One cold measurement: a fresh process of this program with a fresh results file under folder.
double coldRun(const QString& self, bool ours, const QString& folder, const QString& conn,
               const QString& rowsFrom) {
    QProcess p;
    p.start(self, {QStringLiteral("--one"), ours ? QStringLiteral("ours") : QStringLiteral("direct"), folder,
                   QStringLiteral("--conn"), conn, QStringLiteral("--rows"), rowsFrom});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString conn = qEnvironmentVariable("ZEQ_TEST_MARIADB_CONN_FILE");
    QString rowsFrom;
    int pairs = 25;
    int warm = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--conn"))
            conn = args[++i];
        else if (args[i] == QLatin1String("--rows"))
            rowsFrom = args[++i];
        else if (args[i] == QLatin1String("--pairs"))
            pairs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--warm"))
            warm = std::max(1, args[++i].toInt());
    }
    if (conn.isEmpty() || !QFile::exists(conn)) {
        std::printf("vytvor_test_bench: skipped, no question bank: give --conn FILE or set "
                    "ZEQ_TEST_MARIADB_CONN_FILE (scripts/mariadb-start writes one)\n");
        return 0;
    }
    PrintedDialogs printed;
    zeq::ScopedDialogs useDialogs(printed);

    if (args.size() > 3 && args[1] == QLatin1String("--one")) {
        Root root(args[3]);
        if (!root.make())
            return 1;
        double ms = -1;
        try {
            // The same set-up on both sides; only what is timed differs.
            Ours ours(root, conn);
            Direct direct(ours.dm.fdconTest.database(), readRows(rowsFrom));
            ms = args[2] == QLatin1String("ours") ? ours.run() : direct.run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vytvor_test_bench: %s\n", e.what());
            return 1;
        }
        std::printf("%.4f\n", ms);
        return 0;
    }

    const QString self = QCoreApplication::applicationFilePath();
    struct Place {
        QString name, folder;
    };
    std::vector<Place> places = {{QStringLiteral("disk"), QDir::tempPath()}};
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        places.push_back({QStringLiteral("tmpfs"), QStringLiteral("/dev/shm")});
    std::printf("results file on disk in %s%s\n", qPrintable(QDir::tempPath()),
                places.size() > 1 ? ", on tmpfs in /dev/shm" : "");
    try {
        for (const Place& place : places) {
            // Warm: one data module and one direct file in this process, after one discarded pair.
            Root oursRoot(place.folder), directRoot(place.folder);
            if (!oursRoot.make() || !directRoot.make()) {
                std::fprintf(stderr, "vytvor_test_bench: cannot make a results file with sqlite3\n");
                return 1;
            }
            Ours ours(oursRoot, conn);
            if (ours.dm.fdpqryzeqotazkyVyber.recordCount() < 600)
                std::printf("note: the bank holds %d questions, fewer than 600\n",
                            ours.dm.fdpqryzeqotazkyVyber.recordCount());
            ours.run();
            OwnConnection directFile(QStringLiteral("bench-warm"), directRoot.results());
            Direct direct(directFile.db, readRows(oursRoot.results()));
            if (direct.rows.empty()) {
                std::fprintf(stderr, "vytvor_test_bench: the generated test has no rows\n");
                return 1;
            }
            direct.run();

            const auto [coldOurs, coldDirect] = bench::alternatedPairs<double>(pairs, [&](bool side) {
                return coldRun(self, side, place.folder, conn, oursRoot.results());
            });
            printLine("cold", place.name, size_t(pairs), coldOurs, coldDirect);

            const auto [warmOurs, warmDirect] = bench::alternatedPairs<double>(
                warm, [&](bool side) { return side ? ours.run() : direct.run(); });
            printLine("warm", place.name, size_t(warm), warmOurs, warmDirect);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vytvor_test_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
