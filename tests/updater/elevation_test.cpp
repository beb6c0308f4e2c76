// The elevated update with real programs: the exam trainer started with the marker and without a
// display unpacks its list and exits 0; through setpriv as a non-elevated launcher it exits 5 and
// the update run logs the failure; a probe without a task hook exits 127; a corrupt archive 31.
// Plus the rules of the exit codes, the marker and the task's parameter text.
#include "tests/updater/served_update_fixture.h"
#include "updater/update_apply.h"
#include "updater/update_elevation.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// The tests pass the marker with a "/" or "-" in front and in either case; where it is expected to
// count as the marker, that covers both forms.
const QString kMarker = QString::fromLatin1(kElevationMarker);

// Runs a program with no display at all; its exit code (-1 when it crashed or hung).
int runWithoutDisplay(const QString& program, const QStringList& args, const QString& tmpdir,
                      QByteArray* out = nullptr) {
    QProcess p;
    // The program runs through env so that DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset
    // and TMPDIR points at the test's folder. The program and its arguments follow the env options
    // unchanged.
    p.setProgram("env");
    p.setArguments(QStringList{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                               "TMPDIR=" + tmpdir, program} +
                   args);
    p.start();
    // After 60 s the child is killed and reaped before -1 is returned, so a hung program cannot
    // outlive the test.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    // A crash also gives -1, so it can never match any exit code a test expects.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Codes up to 255 pass through. Larger ones keep their low eight bits, for example 1223 gives 199
// and 258 gives 2. When those bits are zero, as for 256 and 512, the code becomes 31, so a failure
// never reads as 0.
TEST(ElevationRules, ExitStatusKeepsEightBitsAndNeverReadsAsSuccess) {
    const int cases[][2] = {{0, 0},      {5, 5},    {31, 31},  {127, 127},
                            {1223, 199}, {256, 31}, {512, 31}, {258, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(exitStatusOf(c[0]), c[1]) << c[0];
}

// The marker argument is dropped and the rest are joined with single blanks, unquoted. A blank run
// inside an argument survives ("a  b"), while blanks around one are trimmed (" a " gives "a").
TEST(ElevationRules, ArgumentsForTheTaskKeepTheListWhole) {
    struct Case {
        QStringList args;
        const char* text;
    } cases[] = {
        {{"/" + kMarker, "/0;/t/log;/a  b/c;/t/x.zip"}, "/0;/t/log;/a  b/c;/t/x.zip"},
        {{"-" + kMarker.toLower(), "x", "y z"}, "x y z"},
        {{" a ", "/" + kMarker}, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetArgsForElevatedTask(c.args), c.text) << c.args.join('|').toStdString();
    // Only an argument with a blank gets quotes.
    EXPECT_EQ(PrepareParam("a b"), "\"a b\"");
    EXPECT_EQ(PrepareParam("ab"), "ab");
}

// Blank runs separate arguments and a doubled quote inside quotes gives one literal quote ("x""y"
// gives x"y). "" gives one empty argument, while empty text gives none, and ";" is no separator.
TEST(ElevationRules, RestartParametersAndTheDirectStart) {
    struct Case {
        const char* text;
        QStringList args;
    } cases[] = {
        {"--a \"b c\"", {"--a", "b c"}},
        {"a  b", {"a", "b"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"", {}},
        {"\"\"", {""}},
        {"/p;q", {"/p;q"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitParameters(c.text), c.args) << c.text;
    // Started directly: a blank or a shell character in an argument stays part of it.
    QTemporaryDir d;
    // The names reach touch as two whole arguments, so no shell read "$(x)" or ";".
    ASSERT_TRUE(spawnDetached("touch", {d.path() + "/a b", d.path() + "/$(x);y"}));
    // The start is detached, so this waits up to 500 × 10 ms for both files to appear.
    for (int i = 0; i < 500 && findFiles(d.path()).size() < 2; ++i)
        QThread::msleep(10);
    EXPECT_EQ(findFiles(d.path()), (QStringList{"$(x);y", "a b"}));
    // A program that cannot be started is reported as false at once.
    EXPECT_FALSE(spawnDetached(d.path() + "/missing", {}));
    if (::geteuid() == 0) {
        EXPECT_TRUE(IsAdministrator());
    }
}

// The task code comes from the hook and the elevation check: 0 stays 0, and a non-elevated process
// gives 5 whatever the hook does. No hook gives 127, EAbort gives 1223, and any other exception or
// a return of 259 gives 31.
TEST(ElevationRules, TaskCodesInThisProcess) {
    auto& m = updaterModule();
    struct Case {
        const char* name;
        bool elevated;
        ElevateProc hook;
        int code;
    } cases[] = {
        {"done", true, [](const QString&) { return 0; }, 0},
        {"not elevated", false, [](const QString&) { return 0; }, 5},
        {"no hook", true, nullptr, 127},
        {"aborted", true, [](const QString&) -> int { throw EAbort("abort"); }, 1223},
        {"failed", true, [](const QString&) -> int { throw std::runtime_error("x"); }, 31},
        {"still active", true, [](const QString&) { return 259; }, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures c by reference and is replaced in every iteration, so it always
        // reads the current case.
        m.isElevated = [&] { return c.elevated; };
        OnElevateProc = c.hook;
        int code = -1;
        EXPECT_TRUE(elevatedTaskCode({"/" + kMarker.toLower(), "/0;l;t;z"}, code));
        EXPECT_EQ(code, c.code);
        // The marker followed by "0" does not match, so elevatedTaskCode reports no task and
        // leaves the decision to normal start-up.
        EXPECT_FALSE(elevatedTaskCode({"/" + kMarker + "0", "x"}, code)) << "no marker, no task";
    }
    moduleEnd();
}

// SetUp replaces the module's hooks with recorders: a pump counter, a fixed clock, a spawn list
// that starts nothing and a quit counter. The elevated task runs the real trainer build.
class ElevationTest : public ServedUpdateFixture {
protected:
    void SetUp() override {
        ServedUpdateFixture::SetUp();
        moduleStart();
        auto& m = updaterModule();
        m.processMessages = [this] { ++pumps; };
        m.clock = [] { return QDateTime(QDate(2024, 1, 31), QTime(9, 8, 7)); };
        m.spawnProgram = [this](const QString& program, const QStringList& arguments) {
            spawned.push_back({program, arguments});
            return true;
        };
        m.requestQuit = [this] { ++quits; };
        m.elevatedProgram = ZEQ_TRAINER_PROGRAM;
        // The task sets old programs aside into the user's temporary folder: this test's.
        oldTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    void TearDown() override {
        if (oldTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmpdir);
        ServedUpdateFixture::TearDown();
    }
    QByteArray oldTmpdir;
    // The four items of a task list: the leading "1", the child's log in temp, the target folder
    // and the archive.
    QString list(const QString& target, const QString& zip) const {
        return joinUpdateList({"1", temp + "/child.log", target, zip});
    }
};

TEST_F(ElevationTest, TheProgramWithTheMarkerUnpacksWithoutADisplay) {
    // Blank runs in the target path check that the list crosses the process boundary intact.
    const QString folder = dir + "/two  blanks/ and more";
    makeZip(temp + "/x.zip", {zipEntry("a.txt", "a"), zipEntry("sub/b.txt", "b")});
    const QStringList listed = unzipList(temp + "/x.zip");
    EXPECT_EQ(
        runWithoutDisplay(ZEQ_TRAINER_PROGRAM, {"/" + kMarker, "/" + list(folder, temp + "/x.zip")}, temp),
        0);
    EXPECT_EQ(findFiles(folder), listed) << "the path with two blanks arrived intact";
    // A successful apply removes its archive.
    EXPECT_FALSE(QFileInfo::exists(temp + "/x.zip"));
    const QString log = QString::fromUtf8(readFile(temp + "/child.log"));
    EXPECT_TRUE(log.contains(": Applying updates...\r\n")) << log.toStdString();

    // A corrupt archive ends the copy with 31 and leaves the folder alone.
    QByteArray bytes;
    makeZip(temp + "/bad.zip", {zipEntry("c.txt", QString(3000, 'c'))});
    bytes = readFile(temp + "/bad.zip");
    // One byte within the run of 'c' bytes is changed, so the entry's content no longer matches
    // what was stored.
    bytes[bytes.indexOf(QByteArray(3000, 'c')) + 10] = 'd';
    writeFile(temp + "/bad.zip", bytes);
    EXPECT_EQ(
        runWithoutDisplay(ZEQ_TRAINER_PROGRAM, {"/" + kMarker, "/" + list(folder, temp + "/bad.zip")}, temp),
        31);
    EXPECT_EQ(findFiles(folder), listed);
    // The failed apply keeps its archive, and the folder still holds the earlier files.
    EXPECT_TRUE(QFileInfo::exists(temp + "/bad.zip"));

    // Five items apply nothing; the copy still ends at once.
    EXPECT_EQ(runWithoutDisplay(ZEQ_TRAINER_PROGRAM, {"-" + kMarker.toLower(), "/1;l;t;z;extra"}, temp), 0);
    EXPECT_FALSE(QFileInfo::exists("t"));
}

TEST_F(ElevationTest, TheCopyDoesNotWriteThroughALogPlantedInASharedFolder) {
    const QString shared = dir + "/shared";
    QDir().mkpath(shared);
    // The parent is opened to 0755 so the other account can reach the sticky shared folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = dir + "/victim";
    // A link of this test's user is refused as a link (ELOOP); another user's link in the sticky
    // folder cannot even be opened (EACCES). Neither may stop the update.
    for (const bool otherUser : {false, true}) {
        SCOPED_TRACE(otherUser ? "planted by another user" : "planted by the same user");
        // Each pass uses its own link name, so the second link cannot collide with the first.
        const QString log = shared + (otherUser ? "/appupdate.log" : "/own-appupdate.log");
        writeFile(victim, "victim\n");
        if (otherUser) {
            // asOtherUser reports success only when the child, running as the other account, exits
            // 0, that is when the link was made.
            ASSERT_TRUE(asOtherUser([&] { ::_exit(QFile::link(victim, log) ? 0 : 1); }));
        } else {
            ASSERT_TRUE(QFile::link(victim, log));
        }
        const QString folder = dir + (otherUser ? "/into-other" : "/into");
        makeZip(temp + "/x.zip", {zipEntry("a.txt", "a")});
        const QString items = joinUpdateList({"1", log, folder, temp + "/x.zip"});
        EXPECT_EQ(runWithoutDisplay(ZEQ_TRAINER_PROGRAM, {"/" + kMarker, "/" + items}, temp), 0);
        EXPECT_EQ(readFile(victim), "victim\n");
        EXPECT_EQ(findFiles(folder), QStringList{"a.txt"}) << "the update goes on without its log";
        EXPECT_FALSE(QFileInfo::exists(temp + "/x.zip")) << "the archive was applied and removed";
    }
}

// With the marker and no hook the probe prints nothing and exits 127. The marker plus "X" is an
// ordinary argument, so the probe runs normally, printing "normal" and exiting 42.
TEST_F(ElevationTest, AProbeWithoutTaskHookEndsWith127) {
    QByteArray out;
    EXPECT_EQ(runWithoutDisplay(ZEQ_ELEVATION_PROBE, {"/" + kMarker, "/0;l;t;z"}, temp, &out), 127);
    EXPECT_EQ(out, "");
    EXPECT_EQ(runWithoutDisplay(ZEQ_ELEVATION_PROBE, {"/" + kMarker + "X"}, temp, &out), 42);
    EXPECT_EQ(out, "normal\n");
}

TEST_F(ElevationTest, TheUpdateRunThroughTheLauncher) {
    const QString sha = serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    serve("sql.zip", {zipEntry("a.sql", "a")});
    auto& m = updaterModule();
    // Not elevated, so StartUpdate has to hand the list to the launcher.
    m.isElevated = [] { return false; };
    update->setElevate(true);
    struct Case {
        const char* name;
        QString launcher;
        bool applied;
    } cases[] = {
        {"a launcher that gives no elevation", "setpriv --reuid=65534 --regid=65534 --clear-groups", false},
        {"a launcher that cannot start", "/nonexistent/launcher", false},
        {"a direct start (this test runs as root)", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GTEST_SKIP ends the whole test, so the root-only case is placed last and the others
        // still run.
        if (c.applied && ::geteuid() != 0)
            GTEST_SKIP() << "the direct start needs an elevated test";
        QFile::remove(logPath());
        m.elevationLauncher = c.launcher;
        control({entry("/files/sql.zip", "targetdir=SQL"),
                 entry("/files/prog.zip", "localversion={APP}/zeq.vastor.dorvinka\nappupdate=1", sha)});
        enableLog();
        ASSERT_TRUE(update->NewVersionAvailable());
        pumps = 0;
        update->StartUpdate();
        const QStringList log = logMessages();
        // The failure message is logged exactly when the copy did not apply the update.
        EXPECT_EQ(log.contains("Windows process elevation was unsuccessful. Exiting update."), !c.applied);
        EXPECT_EQ(readFile(programFile) == "new program", c.applied);
        EXPECT_EQ(QFileInfo::exists(kind("SQL", "sql") + "/a.sql"), c.applied);
        EXPECT_EQ(spawned.size(), c.applied ? 1u : 0u) << "restart only after a successful copy";
        // This process never applies anything itself; only the copy does.
        EXPECT_FALSE(log.contains("spracovanie aktaulizácií..")) << "nothing is applied in this process";
        // The archives stay in the temporary folder when the copy failed.
        EXPECT_EQ(QFileInfo::exists(temp + "/prog.zip"), !c.applied);
        EXPECT_EQ(QFileInfo::exists(temp + "/zeq.vastor-0001.exe"), c.applied);
        // The pump counter is reset before StartUpdate, so a positive count shows messages were
        // handled while waiting for the copy.
        EXPECT_GT(pumps, 0) << "messages were processed while the copy ran";
    }
}

// Even with a launcher that cannot start, an update with nothing to apply logs no elevation
// failure.
TEST_F(ElevationTest, NoCopyIsStartedForAnEmptyListAndAnElevatedProcessWorksItself) {
    auto& m = updaterModule();
    m.isElevated = [] { return false; };
    m.elevationLauncher = "/nonexistent/launcher";
    update->setElevate(true);
    serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    control({"url=" + server.url("/files/none.zip") + "\nnewversion=1.0.0.1\n"});
    enableLog();
    ASSERT_TRUE(update->NewVersionAvailable());
    update->StartUpdate();
    EXPECT_FALSE(logMessages().contains("Windows process elevation was unsuccessful. Exiting update."));

    // Elevated already: the task runs here, through the hook.
    m.isElevated = [] { return true; };
    QStringList seen;
    // The hook records its parameters and then hands them to the real handler.
    OnElevateProc = [&](const QString& params) {
        seen << params;
        return DoHandleElevateProc(params);
    };
    control({entry("/files/prog.zip", "localversion={APP}/zeq.vastor.dorvinka\nappupdate=1")});
    ASSERT_TRUE(update->NewVersionAvailable());
    update->StartUpdate();
    ASSERT_EQ(seen.size(), 1);
    // The list starts with the flag, the log and the program being replaced.
    EXPECT_TRUE(seen[0].startsWith("/1;" + logPath() + ";" + programFile + ";"));
    EXPECT_EQ(readFile(programFile), "new program");
    EXPECT_EQ(spawned.size(), 1u);
    OnElevateProc = nullptr;
    // Without a hook, an elevated RunElevated returns the same 127 as a copy would.
    EXPECT_EQ(RunElevated("0;l;t;z", {}), 127);
}

// The marker is removed wherever it stands: first, alone or quoted in the middle. "Marker0" is an
// ordinary argument and stays, and the logged text quotes "a b" again.
TEST_F(ElevationTest, TheRestartNeverPassesTheMarker) {
    const QString sha = serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    struct Case {
        QString params;
        QStringList arguments;
        QString logged;
    } cases[] = {
        {"/" + kMarker + " --keep", {"--keep"}, " s parametrami: --keep"},
        {"-" + kMarker.toLower(), {}, ""},
        {"--keep \"/" + kMarker + "\" \"a b\"", {"--keep", "a b"}, " s parametrami: --keep \"a b\""},
        {"/" + kMarker + "0", {"/" + kMarker + "0"}, " s parametrami: /" + kMarker + "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.toStdString());
        // The program's version is reset in each case, so the served update is new again.
        makeVersionedFile(programFile, 1, 0, 0, 0);
        spawned.clear();
        QFile::remove(logPath());
        control({entry("/files/prog.zip",
                       "localversion={APP}/zeq.vastor.dorvinka\nappupdate=1\nparams=" + c.params, sha)});
        enableLog();
        ASSERT_TRUE(update->NewVersionAvailable());
        update->StartUpdate();
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(spawned[0].arguments, c.arguments);
        EXPECT_TRUE(logMessages().contains("spustenie " + programFile + c.logged))
            << logMessages().join('\n').toStdString();
    }
}

// setpriv drops the copy to uid 65534, so the trainer reports 5. The probe has no hook and gives
// 127, and a program that cannot start gives 31.
TEST_F(ElevationTest, ExitCodesOfRealCopies) {
    auto& m = updaterModule();
    m.isElevated = [] { return false; };
    makeZip(temp + "/x.zip", {zipEntry("a.txt", "a")});
    struct Case {
        const char* name;
        QString launcher;
        QString program;
        int code;
    } cases[] = {
        {"not elevated", "setpriv --reuid=65534 --regid=65534 --clear-groups", ZEQ_TRAINER_PROGRAM, 5},
        {"no task hook", "", ZEQ_ELEVATION_PROBE, 127},
        {"cannot start", "", dir + "/no-such-program", 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.elevationLauncher = c.launcher;
        m.elevatedProgram = c.program;
        EXPECT_EQ(RunElevated(list(dir + "/out", temp + "/x.zip"), [] {}), c.code);
        // No failed copy creates the target folder.
        EXPECT_FALSE(QFileInfo::exists(dir + "/out"));
    }
}

TEST_F(ElevationTest, WaitingForTheCopySleepsBetweenPolls) {
    auto& m = updaterModule();
    m.isElevated = [] { return false; };
    m.elevationLauncher = "sh -c \"sleep 0.3\"";
    int polls = 0;
    QElapsedTimer t;
    t.start();
    // The launcher only sleeps about 0.3 s and exits 0, so the callback count shows how often
    // RunElevated polls while waiting.
    EXPECT_EQ(RunElevated("x", [&] { ++polls; }), 0);
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_GT(polls, 10);
    // Between 10 and 2000 polls in about 300 ms means it sleeps between polls instead of spinning.
    EXPECT_LT(polls, 2000) << "about one poll per millisecond";
    std::printf("polls while a child ran %lld ms: %d\n", static_cast<long long>(t.elapsed()), polls);
}

} // namespace
