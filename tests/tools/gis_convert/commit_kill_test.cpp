// Real kills in a conversion's commit: a child process runs the conversion and is held at one step
// of the commit by the commit hook; a SIGKILL there shows what stands under the output's names and
// what the next conversion into that name makes of it. Two conversions into one shapefile name, a
// FIFO as the output of each format, and a stop signal that the conversion cannot answer in time.
#include "giskit/gis_file_commit.h"
#include "giskit/gis_utils.h"
#include "tests/tools/gis_convert/convert_sources.h"
#include "tests/tools/gis_convert/program_run.h"
#include "tools/gis-convert/convert_stop.h"
#include "tools/gis-convert/gis_convert.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using HoldAt = std::function<bool(const char* step, const QString& path)>;

volatile sig_atomic_t released = 0;
extern "C" void onRelease(int) {
    released = 1;
}

// gisconvert::run in a child process, held at the first hook call that holdAt accepts; its error
// stream goes to a pipe.
struct HeldConversion {
    pid_t pid = -1;
    int ready = -1;
    int errors = -1;

    HeldConversion(const QStringList& args, const HoldAt& holdAt, bool stopHandlers = false) {
        int readyPipe[2], errPipe[2];
        if (::pipe(readyPipe) != 0 || ::pipe(errPipe) != 0)
            return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::close(readyPipe[0]);
            ::close(errPipe[0]);
            ::dup2(errPipe[1], STDERR_FILENO);
            static std::atomic<bool> stop{false};
            struct sigaction sa {};
            sa.sa_handler = onRelease;
            sigemptyset(&sa.sa_mask);
            sigaction(SIGUSR1, &sa, nullptr);
            gisconvert::Environment env;
            env.defaultLayerTable = gisconvert::shippedLayerTable(QString());
            if (stopHandlers) {
                gisconvert::installStopHandlers(stop);
                env.interrupt = &stop;
                env.stopWords = gisconvert::setStopWords;
            }
            const int readyFd = readyPipe[1];
            bool held = false;
            GisSetCommitHook([&](const char* step, const QString& path) {
                if (held || !holdAt(step, path))
                    return;
                held = true;
                const ssize_t ignored = ::write(readyFd, "h", 1);
                (void)ignored;
                while (!released)
                    ::pause(); // a system call that does not return, as a hung disk's would not
            });
            QString outText;
            QTextStream out(&outText);
            QTextStream err(stderr);
            const int code = gisconvert::run(args, out, err, env);
            err.flush();
            ::_exit(code);
        }
        ::close(readyPipe[1]);
        ::close(errPipe[1]);
        ready = readyPipe[0];
        errors = errPipe[0];
    }
    ~HeldConversion() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(ready);
        ::close(errors);
    }
    // True when the child reached the step (false when it ended without).
    bool waitHeld() {
        pollfd p{ready, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, 120000) == 1 && ::read(ready, &c, 1) == 1;
    }
    // The child's end: its exit code, or -signal; -1000 when it did not end within a minute.
    int wait() {
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            QThread::msleep(10);
        }
        return -1000;
    }
    QString errorText() {
        QByteArray all;
        char buffer[4096];
        pollfd p{errors, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(errors, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        return QString::fromLocal8Bit(all);
    }
};

QStringList setNames(const QString& output) {
    return output.endsWith(QLatin1String(".shp")) ? TGIS_LayerSHP::SetFiles(output) : QStringList{output};
}

using Snapshot = std::map<QString, QByteArray>; // by file name; absent files are missing

Snapshot snapshot(const QString& output, bool backups = false) {
    Snapshot s;
    for (const QString& f : setNames(output)) {
        const QString name = backups ? GetBackupName(f) : f;
        if (QFileInfo::exists(name))
            s[QFileInfo(f).fileName()] = readAll(name);
    }
    return s;
}

// The output of one source converted on its own into a fresh folder under the output's file name.
Snapshot referenceOf(const QString& source, const QString& output, const QString& scratch) {
    QDir().mkpath(scratch);
    const QString out = scratch + QLatin1Char('/') + QFileInfo(output).fileName();
    const ProgramRun r = runProgram(QStringLiteral(GIS_CONVERT_PATH), {source, out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return snapshot(out);
}

// "out.shp new, out.shx old": what stands under each name, against the old and the new set.
QString describe(const Snapshot& now, const Snapshot& old, const Snapshot& fresh) {
    QStringList parts;
    for (const auto& [name, bytes] : old) {
        const auto it = now.find(name);
        parts << name + QLatin1Char(' ') +
                     (it == now.end()                ? QStringLiteral("MISSING")
                      : bytes == fresh.at(name)      ? QStringLiteral("old = new")
                      : it->second == bytes          ? QStringLiteral("old")
                      : it->second == fresh.at(name) ? QStringLiteral("new")
                                                     : QStringLiteral("OTHER"));
    }
    return parts.join(QLatin1String(", "));
}

bool allOf(const Snapshot& now, const Snapshot& set) {
    return now == set;
}

struct KillCase {
    const char* name;
    const char* output;
};

class KillInCommit : public testing::TestWithParam<KillCase> {};

// For each step of the commit: a SIGKILL held there leaves every name with its old or its new
// complete file; the next conversion into the name writes its own set whole, and the backups are
// one whole set too.
TEST_P(KillInCommit, LeavesAFileUnderEveryNameAndTheNextRunCompletes) {
    const KillCase& c = GetParam();
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.shp")), b = dir.filePath(QStringLiteral("b.shp")),
                  n = dir.filePath(QStringLiteral("c.shp"));
    writeSquares(a, 3, QStringLiteral("stará"));
    writeSquares(b, 40, QStringLiteral("nová"));
    writeSquares(n, 7, QStringLiteral("ďalšia"));
    const QString out = dir.filePath(QStringLiteral("work/")) + QLatin1String(c.output);
    const Snapshot old = referenceOf(a, out, dir.filePath(QStringLiteral("ref_a")));
    const Snapshot fresh = referenceOf(b, out, dir.filePath(QStringLiteral("ref_b")));
    const Snapshot next = referenceOf(n, out, dir.filePath(QStringLiteral("ref_c")));
    ASSERT_FALSE(old.empty());

    // The steps of one commit, in order, seen by a run that is let through.
    QStringList steps;
    {
        QDir().mkpath(dir.filePath(QStringLiteral("dry")));
        const QString dry = dir.filePath(QStringLiteral("dry/")) + QLatin1String(c.output);
        ASSERT_EQ(runProgram(QStringLiteral(GIS_CONVERT_PATH), {a, dry}).exitCode, 0);
        GisSetCommitHook([&](const char* step, const QString& path) {
            steps << QLatin1String(step) + QLatin1Char(' ') + QFileInfo(path).fileName();
        });
        gisconvert::Environment env;
        env.defaultLayerTable = gisconvert::shippedLayerTable(QString());
        QString o, e;
        QTextStream os(&o), es(&e);
        EXPECT_EQ(gisconvert::run({b, dry}, os, es, env), 0);
        GisSetCommitHook(nullptr);
    }
    ASSERT_GE(steps.size(), 5) << steps.join(' ').toStdString();

    std::cout << "kill table, " << c.output << " (old: 3 shapes, new: 40):\n";
    for (qsizetype k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].toStdString());
        QDir(dir.filePath(QStringLiteral("work"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("work")));
        ASSERT_EQ(runProgram(QStringLiteral(GIS_CONVERT_PATH), {a, out}).exitCode, 0);
        ASSERT_EQ(snapshot(out), old);
        qsizetype seen = 0;
        HeldConversion child({b, out}, [&](const char*, const QString&) { return seen++ == k; });
        ASSERT_TRUE(child.waitHeld());
        ::kill(child.pid, SIGKILL);
        ASSERT_EQ(child.wait(), -SIGKILL);
        const Snapshot after = snapshot(out);
        const QString standing = describe(after, old, fresh);
        EXPECT_FALSE(standing.contains(QLatin1String("MISSING")) || standing.contains(QLatin1String("OTHER")))
            << standing.toStdString();

        const ProgramRun r = runProgram(QStringLiteral(GIS_CONVERT_PATH), {n, out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(allOf(snapshot(out), next)) << describe(snapshot(out), old, fresh).toStdString();
        const Snapshot backups = snapshot(out, true);
        const bool wholeBackup = allOf(backups, old) || allOf(backups, fresh);
        EXPECT_TRUE(wholeBackup) << describe(backups, old, fresh).toStdString();
        std::cout << "  SIGKILL at \"" << steps[k].toStdString() << "\" -> " << standing.toStdString()
                  << "; next run: its own set whole, backups "
                  << (allOf(backups, old)     ? "= old set"
                      : allOf(backups, fresh) ? "= new set"
                                              : "MIXED")
                  << "\n";
        const QStringList rest = QDir(dir.filePath(QStringLiteral("work"))).entryList(QDir::Files);
        for (const QString& f : rest)
            EXPECT_FALSE(f.contains(QLatin1String("~tmp")) && !steps[k].startsWith(QLatin1String("written")))
                << f.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, KillInCommit,
                         testing::Values(KillCase{"kml", "out.kml"}, KillCase{"shapefile", "out.shp"},
                                         KillCase{"vgi", "out.vgi"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two conversions into one shapefile name: the second, started while the first is between the set's
// files, refuses at once and names the name; the first ends and its set stands whole.
TEST(TwoConversions, TheSecondRefusesWhileTheFirstCommits) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.shp")), b = dir.filePath(QStringLiteral("b.shp"));
    writeSquares(a, 5, QStringLiteral("prvá"));
    writeSquares(b, 60, QStringLiteral("druhá"));
    const QString out = dir.filePath(QStringLiteral("out.shp"));
    const Snapshot setA = referenceOf(a, out, dir.filePath(QStringLiteral("ref_a")));
    HeldConversion first({a, out}, [&](const char* step, const QString& path) {
        return QByteArray(step) == "renamed" && path == out;
    });
    ASSERT_TRUE(first.waitHeld());
    const ProgramRun second = runProgram(QStringLiteral(GIS_CONVERT_PATH), {b, out});
    EXPECT_EQ(second.exitCode, gisconvert::ExitOutput) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("gis-convert: chyba zápisu súboru %1").arg(out)))
        << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("another program is writing this output now")))
        << second.err.toStdString();
    std::cout << "second conversion: exit " << second.exitCode << ", " << second.err.toStdString();
    ::kill(first.pid, SIGUSR1);
    EXPECT_EQ(first.wait(), 0) << first.errorText().toStdString();
    EXPECT_TRUE(allOf(snapshot(out), setA));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("~lock")));
}

// Two conversions started together, a few times: each ends written or refused, and the set under
// the name is always one conversion's whole set.
TEST(TwoConversions, StartedTogetherNeverMixTheirSets) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.shp")), b = dir.filePath(QStringLiteral("b.shp"));
    writeSquares(a, 2000, QStringLiteral("prvá"));
    writeSquares(b, 3000, QStringLiteral("druhá"));
    const QString out = dir.filePath(QStringLiteral("out.shp"));
    const Snapshot setA = referenceOf(a, out, dir.filePath(QStringLiteral("ref_a")));
    const Snapshot setB = referenceOf(b, out, dir.filePath(QStringLiteral("ref_b")));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QProcess p, q;
        p.start(QStringLiteral(GIS_CONVERT_PATH), {a, out});
        q.start(QStringLiteral(GIS_CONVERT_PATH), {b, out});
        ASSERT_TRUE(p.waitForFinished(120000) && q.waitForFinished(120000));
        for (QProcess* r : {&p, &q})
            EXPECT_TRUE(r->exitCode() == 0 ||
                        (r->exitCode() == gisconvert::ExitOutput &&
                         r->readAllStandardError().contains("another program is writing")));
        const Snapshot now = snapshot(out);
        EXPECT_TRUE(allOf(now, setA) || allOf(now, setB));
    }
}

// A FIFO without a reader as the output of each format (and as a shapefile's companion): refused
// with exit 4 before anything is written; the FIFO stays, nothing is opened or moved.
struct FifoCase {
    const char* output;
    const char* fifo;
};

class FifoAsOutput : public testing::TestWithParam<FifoCase> {};

TEST_P(FifoAsOutput, IsRefusedWithExitFour) {
    const FifoCase& c = GetParam();
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.shp"));
    writeSquares(src, 3);
    const QString out = dir.filePath(QLatin1String(c.output));
    const QString fifo = dir.filePath(QLatin1String(c.fifo));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    QProcess p;
    p.start(QStringLiteral(GIS_CONVERT_PATH), {src, out});
    ASSERT_TRUE(p.waitForStarted());
    const bool ended = p.waitForFinished(30000);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << "the conversion hangs on the FIFO";
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), gisconvert::ExitOutput) << err.toStdString();
    EXPECT_TRUE(
        err.endsWith(QStringLiteral("gis-convert: chyba zápisu súboru %1, kód chyby 6: not a regular file "
                                    "but a FIFO; nothing written\n")
                         .arg(fifo)))
        << err.toStdString();
    std::cout << c.output << " (FIFO " << c.fifo << "): exit " << p.exitCode() << ", " << err.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, FifoAsOutput,
                         testing::Values(FifoCase{"out.shp", "out.shp"}, FifoCase{"out.shp", "out.dbf"},
                                         FifoCase{"out.dxf", "out.dxf"}, FifoCase{"out.kml", "out.kml"},
                                         FifoCase{"out.vgi", "out.vgi"}, FifoCase{"out.vkm", "out.vkm"}));

// A per-type target that is a FIFO is refused before the first per-type file is written.
TEST(FifoAsPerTypeOutput, IsRefusedBeforeAnyIsWritten) {
    QTemporaryDir dir;
    const QString kml = dir.filePath(QStringLiteral("mixed.kml"));
    writeBytes(kml, "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                    "<Placemark><Point><coordinates>1,2,0</coordinates></Point></Placemark>"
                    "<Placemark><LineString><coordinates>1,2,0 3,4,0</coordinates></LineString></Placemark>"
                    "</Document></kml>");
    const QString fifo = dir.filePath(QStringLiteral("out_point.shp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const ProgramRun r =
        runProgram(QStringLiteral(GIS_CONVERT_PATH), {kml, dir.filePath(QStringLiteral("out.shp"))});
    EXPECT_EQ(r.exitCode, gisconvert::ExitOutput) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("not a regular file but a FIFO"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out_line.shp"))));
}

// A stop signal while the conversion is held in a call that does not return (as on a hung disk):
// the process ends a second later with 130 and says what stands, the old file under its name.
TEST(StopSignal, EndsAHeldConversionWithinASecondOrSo) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("a.shp"));
        writeSquares(src, 30);
        const QString out = dir.filePath(QStringLiteral("out.kml"));
        writeBytes(out, "old");
        HeldConversion child(
            {src, out}, [](const char* step, const QString&) { return QByteArray(step) == "written"; }, true);
        ASSERT_TRUE(child.waitHeld());
        const auto sent = std::chrono::steady_clock::now();
        ::kill(child.pid, sig);
        const int code = child.wait();
        // Said, not tested: how long after the signal the held conversion ended.
        std::cout << (sig == SIGTERM ? "SIGTERM" : "SIGINT") << " to a held conversion: ended after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           sent)
                         .count()
                  << " ms, exit " << code << "\n";
        EXPECT_EQ(code, gisconvert::ExitInterrupted);
        const QString err = child.errorText();
        EXPECT_TRUE(err.endsWith(QStringLiteral("gis-convert: interrupted; %1 left as it was\n").arg(out)))
            << err.toStdString();
        EXPECT_EQ(readAll(out), QByteArray("old"));
        // What the export had under a temporary name went with it.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*~tmp*")}, QDir::Files | QDir::System),
                  QStringList());
    }
}

// A stop the conversion answered in order: once the program has said its own last words, the late
// end armed by the stop does not come during a slow exit (as the sanitizers' leak check makes one)
// to say other words and change the exit code.
TEST(StopSignal, AnsweredInOrderTheLateEndIsCalledOff) {
    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(errPipe[0]);
        ::dup2(errPipe[1], STDERR_FILENO);
        static std::atomic<bool> stop{false};
        gisconvert::installStopHandlers(stop);
        gisconvert::setStopWords(QStringLiteral("gis-convert: interrupted; out.kml left as it was\n"), 130);
        ::raise(SIGINT);
        if (!stop.load())
            ::_exit(20);
        gisconvert::endStopHandlers();
        ::raise(SIGINT); // one more during the exit: it changes nothing either
        const timespec slowExit{1, 500'000'000};
        ::nanosleep(&slowExit, nullptr);
        ::_exit(7);
    }
    ::close(errPipe[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    char buffer[256];
    const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
    ::close(errPipe[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_LE(n, 0) << std::string(buffer, size_t(std::max<ssize_t>(n, 0)));
}

} // namespace
