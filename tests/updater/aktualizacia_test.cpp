// The main window's update entry over a real HTTPS server on 127.0.0.1: the question with its
// four lines, Yes updates and restarts, No fetches nothing more and logs nothing, an equal version
// shows nothing, a second call during a slow check is ignored; and its settings in [UPDATE].
#include "platform/core/dialogs.h"
#include "tests/updater/served_update_fixture.h"
#include "trainer/vastor_main_update.h"

using namespace zeq;
using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// Serves a SQL archive and a program archive over the fixture's HTTPS server and points the
// settings at its control file.
class AktualizaciaTest : public ServedUpdateFixture {
protected:
    void SetUp() override {
        ServedUpdateFixture::SetUp();
        // The SQL archive holds a file at the top and one in a subfolder. serve returns the hash
        // that the control entry carries.
        sha = serve("sql.zip", {zipEntry("a.sql", "a"), zipEntry("sub/b.sql", "b")});
        // 0100755 marks the program entry as a regular file with rwxr-xr-x.
        progSha = serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
        settings.url = server.url(kControl);
        settings.caFile = certs.caFile;
        // The launcher is empty, as an empty ElevationLauncher key in the ini gives in the last
        // test.
        settings.elevationLauncher = "";
        // Logging on would be switched off by the entry all the same.
        enableLog();
    }
    // Publishes a control file at the given version with both entries. The SQL one goes to the SQL
    // kind folder; the program one is checked against the local program file and flagged as an app
    // update.
    void release(const QString& version) {
        control({entry("/files/sql.zip", "targetdir=SQL", sha),
                 entry("/files/prog.zip", "localversion={APP}/zeq.vastor.dorvinka\nappupdate=1", progSha)},
                version);
    }
    QString sha, progSha;
    VastorUpdateSettings settings;
    ScriptedDialogs dialogs;
    // scoped is declared after dialogs, so it is built after it and destroyed before it.
    ScopedDialogs scoped{dialogs};
};

TEST_F(AktualizaciaTest, NewerReleaseAsksWithFourLinesAndYesUpdatesAndRestarts) {
    release("1.0.0.1");
    dialogs.answers.push_back(mrYes);
    VastorAktualizacia entry(*update);
    // Kind 1 asks first; the single queued answer decides.
    entry.run(1, settings, "1.0.0.0");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(
        dialogs.calls[0].text,
        "program zeq.vastor\r\nnová verzia: 1.0.0.1\r\naktuálna verzia: 1.0.0.0\r\nchcete aktualizovať?");
    EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
    EXPECT_EQ(dialogs.calls[0].buttons, mbYes | mbNo);
    const QString sqlFolder = kind("SQL", "sql");
    // The SQL archive's entries land in the dated SQL kind folder with the same tree as in the
    // archive.
    EXPECT_EQ(findFiles(sqlFolder), unzipList(www + "/sql.zip"));
    EXPECT_EQ(readFile(programFile), "new program");
    // The restart is one spawn of the new program file plus one quit.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].program, programFile);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFileInfo::exists(logPath())) << "this program writes no update log";
}

TEST_F(AktualizaciaTest, NoDownloadsNothingAndLogsNothing) {
    release("1.0.0.1");
    dialogs.answers.push_back(mrNo);
    VastorAktualizacia entry(*update);
    entry.run(1, settings, "1.0.0.0");
    EXPECT_EQ(dialogs.calls.size(), 1u);
    // Only the control file is fetched, so neither archive is downloaded.
    EXPECT_EQ(server.requests().size(), 1) << "only the control file";
    EXPECT_TRUE(sameBytes(programFile, oldProgram));
    EXPECT_FALSE(QFileInfo::exists(root + "/update"));
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_TRUE(spawned.empty());
}

// With an equal version, kind 1 stays silent and kind 2 reports the program as current with an OK
// button.
TEST_F(AktualizaciaTest, EqualVersionShowsNothingOrReportsTheProgramCurrent) {
    release("1.0.0.0");
    VastorAktualizacia entry(*update);
    entry.run(1, settings, "1.0.0.0");
    EXPECT_TRUE(dialogs.calls.empty());
    entry.run(2, settings, "1.0.0.0");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, "program zeq.vastor\r\nprogram je aktuálny: 1.0.0.0");
    EXPECT_EQ(dialogs.calls[0].buttons, mbOK);
    // Unreachable server: kind 1 quiet, kind 2 with the version of the previous check.
    settings.url = QStringLiteral("https://127.0.0.1:%1/x.INF").arg(unusedPort());
    entry.run(1, settings, "1.0.0.0");
    EXPECT_EQ(dialogs.calls.size(), 1u);
    entry.run(2, settings, "1.0.0.0");
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].text, "program zeq.vastor\r\nprogram je aktuálny: 1.0.0.0");
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(sameBytes(programFile, oldProgram));
}

// Kind 2 updates without showing the question.
TEST_F(AktualizaciaTest, KindTwoUpdatesWithoutAsking) {
    release("1.0.0.1");
    VastorAktualizacia entry(*update);
    entry.run(2, settings, "1.0.0.0");
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(readFile(programFile), "new program");
}

TEST_F(AktualizaciaTest, ASecondCallDuringASlowCheckIsIgnored) {
    settings.url = server.url("/slow/15");
    VastorAktualizacia entry(*update);
    bool busyDuring = false;
    // The hook runs while the check pumps messages. On the 30th pump it records busy() and calls
    // run again as a second menu click would.
    updaterModule().processMessages = [&] {
        if (++pumps == 30) {
            busyDuring = entry.busy();
            entry.run(1, settings, "1.0.0.0"); // the menu clicked again
        }
    };
    QList<int> checks;
    update->OnControlFileDownloaded = [&](TCustomAppUpdate*, const QString&, int status) {
        checks << status;
    };
    entry.run(1, settings, "1.0.0.0");
    // Exactly one control download, with status 200, means the nested call started no check.
    EXPECT_EQ(checks, QList<int>{200}) << "the second call started no check of its own";
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(entry.busy());
    EXPECT_EQ(server.requests().size(), 1);
    // An error of the check frees the entry as well.
    updaterModule().processMessages = [] { throw std::runtime_error("handler"); };
    EXPECT_THROW(entry.run(1, settings, "1.0.0.0"), std::runtime_error);
    EXPECT_FALSE(entry.busy());
}

TEST_F(AktualizaciaTest, SettingsFromTheUpdateSectionOfTheIni) {
    // A missing ini gives the defaults. The host ends in the reserved .invalid domain, and the
    // launcher defaults to pkexec.
    const VastorUpdateSettings defaults = readVastorUpdateSettings(dir + "/missing.ini");
    EXPECT_EQ(QUrl(defaults.url).host().section('.', -1), "invalid");
    EXPECT_EQ(QUrl(defaults.url).path(), "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF");
    EXPECT_EQ(QUrl(defaults.url).scheme(), "https");
    EXPECT_EQ(defaults.elevationLauncher, "pkexec");
    // The section is written as [update] in lower case beside an unrelated [DATA]. An empty
    // ElevationLauncher must override the pkexec default.
    writeFile(dir + "/p.ini", "[DATA]\nEMAIL=a@b\n[update]\nurl=https://127.0.0.1:4/c.INF\nCAFile=/c/ca.pem\n"
                              "ElevationLauncher=\n");
    const VastorUpdateSettings s = readVastorUpdateSettings(dir + "/p.ini");
    EXPECT_EQ(s.url, "https://127.0.0.1:4/c.INF");
    EXPECT_EQ(s.caFile, "/c/ca.pem");
    EXPECT_EQ(s.elevationLauncher, "");
}

} // namespace
