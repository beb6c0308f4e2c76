// Creating a test (VytvorTest: the vysledky row, the clean-up statements and 30 test rows, drawn
// from the question bank on a MariaDB server) against the same writes made directly with QSqlQuery
// on the same kind of results file, so that the overhead of the dataset layer and the data module
// shows as a ratio. Every write is committed on its own in both runs, as the program does.
//
//   vytvor_test_bench [--conn FILE] [--runs N]
//
// The bank's connection comes from FILE (the program's connection settings format, as written by
// scripts/mariadb-start) or from ZEQ_TEST_MARIADB_CONN_FILE; without either the run is skipped.
// The bank should hold the demo questions (scripts/mariadb-start FOLDER PORT CONN --demo).
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "trainer/vastor_data_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double millisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The rows one generated test wrote, read back to repeat them directly.
struct TestRow {
    QVariantList values;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString conn = qEnvironmentVariable("ZEQ_TEST_MARIADB_CONN_FILE");
    int runs = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--conn") && i + 1 < args.size())
            conn = args[++i];
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
    }
    if (conn.isEmpty() || !QFile::exists(conn)) {
        std::printf("vytvor_test_bench: skipped, no question bank: give --conn FILE or set "
                    "ZEQ_TEST_MARIADB_CONN_FILE (scripts/mariadb-start writes one)\n");
        return 0;
    }

    PrintedDialogs printed;
    zeq::ScopedDialogs useDialogs(printed);

    // Our layers: the data module creating `runs` tests in a fresh results file.
    Root ours;
    if (!ours.make()) {
        std::fprintf(stderr, "vytvor_test_bench: cannot make a results file with sqlite3\n");
        return 1;
    }
    zeq::TDataModuleVastorixMain dm(ours.program());
    dm.setConnectionSettingsFile(conn);
    std::vector<double> layered;
    try {
        dm.fdpqryVysledok.open();
        dm.fdpqryTesty.open();
        dm.fdpqryzeqotazkyVyber.open(); // the bank is read once, as in the program
        if (dm.fdpqryzeqotazkyVyber.recordCount() < 600)
            std::printf("note: the bank holds %d questions, fewer than 600\n",
                        dm.fdpqryzeqotazkyVyber.recordCount());
        for (int r = 0; r < runs; ++r) {
            qint32 test = 0;
            const auto t0 = std::chrono::steady_clock::now();
            if (!dm.VytvorTest(test)) {
                std::fprintf(stderr, "vytvor_test_bench: VytvorTest failed\n");
                return 1;
            }
            layered.push_back(millisecondsSince(t0));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vytvor_test_bench: %s\n", e.what());
        return 1;
    }

    // The rows of the last test, to be written again directly.
    std::vector<TestRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-read"));
        db.setDatabaseName(ours.results());
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT TESTPORADIE, OTAZKACISLO, SKUPINA, OTAZKA, A, B, C, D, ODPOVEDSPRAVNA, "
                              "ODPOVED, CAS, BODY FROM test WHERE TESTID=%1 ORDER BY TESTPORADIE")
                   .arg(dm.testID));
        while (q.next()) {
            TestRow row;
            for (int i = 0; i < 12; ++i)
                row.values << q.value(i);
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-read"));

    // Directly: the same statements with bound values on a results file of its own.
    Root direct;
    direct.make();
    std::vector<double> directAll;
    std::vector<double> directInserts;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-direct"));
        db.setDatabaseName(direct.results());
        if (!db.open()) {
            std::fprintf(stderr, "vytvor_test_bench: %s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        QSqlQuery q(db);
        for (int r = 1; r <= runs; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            q.prepare(
                QStringLiteral("INSERT INTO vysledky (TESTID, BODY, CAS, POZNAMKA) VALUES (?, 0, ?, '')"));
            q.addBindValue(r);
            q.addBindValue(QStringLiteral("2025-01-01 10:00:00.000"));
            q.exec();
            q.exec(QStringLiteral("DELETE FROM TEST WHERE testid=%1").arg(r));
            q.exec(QStringLiteral("UPDATE VYSLEDKY SET BODY=0 WHERE (testid=%1)").arg(r));
            const auto t1 = std::chrono::steady_clock::now();
            q.prepare(QStringLiteral(
                "INSERT INTO test (TESTID, TESTPORADIE, OTAZKACISLO, SKUPINA, OTAZKA, A, B, C, "
                "D, ODPOVEDSPRAVNA, ODPOVED, CAS, BODY) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
            for (const TestRow& row : rows) {
                q.addBindValue(r);
                for (const QVariant& v : row.values)
                    q.addBindValue(v);
                if (!q.exec()) {
                    std::fprintf(stderr, "vytvor_test_bench: %s\n", qPrintable(q.lastError().text()));
                    return 1;
                }
            }
            directInserts.push_back(millisecondsSince(t1));
            directAll.push_back(millisecondsSince(t0));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-direct"));

    const double a = median(layered);
    const double b = median(directAll);
    const double c = median(directInserts);
    std::printf("VytvorTest (%zu rows, %d runs, median):        %8.2f ms\n", rows.size(), runs, a);
    std::printf("the same writes directly (median):            %8.2f ms   ratio %.2f\n", b,
                b > 0 ? a / b : 0.0);
    std::printf("the %zu test inserts alone, directly (median): %8.2f ms   ratio %.2f\n", rows.size(), c,
                c > 0 ? a / c : 0.0);
    return 0;
}
