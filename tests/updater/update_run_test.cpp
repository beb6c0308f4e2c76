// The update run end to end against a real HTTPS server on 127.0.0.1 with archives made by python's
// zipfile: every kind lands in its dated folder (`find` equals `unzip -Z1`), the program is
// replaced and restarted through an injected spawner; downloads that fail their check are deleted
// and lead to no unpack and no restart.
#include "platform/core/dialogs.h"
#include "platform/net/sha256.h"
#include "tests/updater/served_update_fixture.h"
#include "updater/update_archive.h"

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

using UpdateRunTest = ServedUpdateFixture;

// Five kinds, each served as kinds/<dir>/update.zip with its digest, plus the program and an extra
// file. Six archives share the name update.zip.
TEST_F(UpdateRunTest, EveryKindLandsInItsDatedFolderAndTheProgramRestarts) {
    struct Kind {
        const char *targetDir, *sub;
    } kinds[] = {{"SQL", "sql"}, {"rep", "reports"}, {"EXE", "setup"}, {"UPD", "data"}, {"HLP", "help"}};
    QStringList sections;
    QStringList archives;
    for (const Kind& k : kinds) {
        const QString path = QStringLiteral("kinds/%1/update.zip").arg(k.targetDir);
        const QString sha = serve(path, {zipEntry(QStringLiteral("%1.txt").arg(k.targetDir), k.sub),
                                         zipEntry("sub/deeper/b.txt", "b"), zipEntry("empty/", "")});
        sections << entry("/files/" + path, QStringLiteral("targetdir=%1").arg(k.targetDir), sha);
        archives << www + "/" + path;
    }
    // The program itself, with the same archive name as the kinds; and a file not installed yet.
    const QString progSha =
        serve("prog/update.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    // The backslash in localversion still resolves to the program. appupdate=1 marks the entry
    // that needs a restart, and params keep the quoted "b c" as one argument.
    sections << entry("/files/prog/update.zip",
                      "localversion={APP}\\zeq.vastor.dorvinka\nappupdate=1\nparams=--a \"b c\"", progSha);
    serve("extra.zip", {zipEntry("extra.dat", "extra")});
    // With an empty targetdir and a localversion file that does not exist yet, the archive unpacks
    // into the localversion's folder.
    sections << entry("/files/extra.zip", "localversion={APP}/extra.dat\ntargetdir=");
    control(sections);
    enableLog();

    ASSERT_TRUE(update->NewVersionAvailable());
    EXPECT_EQ(update->ServerVersion(), "1.0.0.1");
    QStringList downloadedAs;
    update->OnFileDownloaded = [&](TCustomAppUpdate*, TAppUpdateFile* item, int status) {
        EXPECT_EQ(status, 200) << item->URL().toStdString();
        downloadedAs << item->URL();
    };
    update->StartUpdate();

    // Seven downloads: five kinds, the program and extra. The control file fetch is not among
    // them.
    EXPECT_EQ(downloadedAs.size(), 7);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kinds[i].targetDir);
        const QString folder = kind(kinds[i].targetDir, kinds[i].sub);
        // find must list the same relative files as unzip -Z1, so nested paths survive. The empty/
        // folder entry is checked separately below.
        EXPECT_EQ(findFiles(folder), unzipList(archives[i]));
        EXPECT_EQ(readFile(folder + "/" + kinds[i].targetDir + ".txt"), kinds[i].sub);
        EXPECT_TRUE(QFileInfo(folder + "/empty").isDir());
    }
    EXPECT_EQ(readFile(programFile), "new program");
    EXPECT_TRUE(QFileInfo(programFile).isExecutable());
    // The replaced program is moved into temp under a numbered name, and its bytes equal the copy
    // taken in SetUp.
    EXPECT_TRUE(sameBytes(temp + "/zeq.vastor-0001.exe", oldProgram));
    EXPECT_EQ(readFile(app + "/extra.dat"), "extra") << "a file not installed yet goes into its folder";
    EXPECT_FALSE(QFileInfo(app + "/extra.dat").isDir());
    // Only the log, the moved old program and the downloaded control file remain in temp.
    EXPECT_EQ(findFiles(temp),
              (QStringList{"appupdate.log", "zeq.vastor-0001.exe", "zeq.vastor.dorvinka.INF"}))
        << "every archive is deleted after its unpack";

    // The spawner and the quit hook only record, so the restart is checked without starting
    // anything.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].program, programFile);
    EXPECT_EQ(spawned[0].arguments, (QStringList{"--a", "b c"}));
    EXPECT_EQ(quits, 1);
    const QStringList log = logMessages();
    EXPECT_TRUE(log.contains("spustenie " + programFile + " s parametrami: --a \"b c\""));
    // The archives of equal names were kept apart.
    EXPECT_TRUE(log.contains("stiahnuté z " + server.url("/files/kinds/rep/update.zip") + ", uložené do " +
                             temp + "/update-2.zip"));
    // The numbered suffix follows the entry's 1-based position among the sections: the rep archive
    // is the second entry and the program the sixth.
    EXPECT_TRUE(log.contains("stiahnuté z " + server.url("/files/prog/update.zip") + ", uložené do " + temp +
                             "/update-6.zip"));
    // The apply line is written once for the whole run, not once per archive.
    EXPECT_EQ(log.count("spracovanie aktaulizácií.."), 1);
}

// Each case has a single program entry whose download must fail. seen is the status handed to
// OnFileDownloaded: 0 for the wrong digest, for plain HTTP without a digest, and for the wrong
// host name.
TEST_F(UpdateRunTest, DownloadsThatFailTheirCheckAreDeletedAndNothingRestarts) {
    const QString sha = serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    // A second server without a certificate or key serves the same folder over plain HTTP.
    TestWebServer plain;
    ASSERT_TRUE(plain.start({www, {}, {}, {}, dir + "/plain.log"}));
    struct Case {
        const char* name;
        QString url;
        QString sha;
        int status;
    } cases[] = {
        {"not found", server.url("/files/none.zip"), "", 404},
        {"wrong sha256", server.url("/files/prog.zip"), zeq::net::sha256Hex("other"), 0},
        {"partial content", server.url("/status/206/prog.zip"), "", 206},
        {"plain http without sha256", plain.url("/files/prog.zip"), "", 0},
        {"wrong host", server.url("/files/prog.zip", "localhost.invalid"), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is removed so each case's lines are read on their own.
        QFile::remove(logPath());
        QString section =
            "url=" + c.url + "\nnewversion=1.0.0.1\nlocalversion={APP}/zeq.vastor.dorvinka\nappupdate=1\n";
        if (!c.sha.isEmpty())
            section += "sha256=" + c.sha + "\n";
        control({section});
        enableLog();
        ASSERT_TRUE(update->NewVersionAvailable());
        int seen = -1;
        update->OnFileDownloaded = [&](TCustomAppUpdate*, TAppUpdateFile*, int status) { seen = status; };
        update->StartUpdate();
        EXPECT_EQ(seen, c.status);
        // A failed download leaves the program untouched, is deleted from temp, leaves
        // UpdatedFiles false, starts nothing, and logs a failed-check line instead of the apply
        // line.
        EXPECT_TRUE(sameBytes(programFile, oldProgram));
        EXPECT_EQ(findFiles(temp), (QStringList{"appupdate.log", "zeq.vastor.dorvinka.INF"}));
        EXPECT_FALSE(update->UpdatedFiles());
        EXPECT_TRUE(spawned.empty());
        EXPECT_EQ(quits, 0);
        const QStringList log = logMessages();
        EXPECT_FALSE(log.contains("spracovanie aktaulizácií.."));
        EXPECT_FALSE(log.filter("neprešiel kontrolou").isEmpty());
    }
}

// A path under /status/<n>/ makes the test server answer with status n. For the control file only
// 200, 201, 202 and 204 count as read.
TEST_F(UpdateRunTest, SuccessStatusesAreTwoHundredOneTwoAndFour) {
    serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    writeFile(www + "/c.INF",
              "[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=1\n[file1_win64]\nurl=x\n");
    struct Case {
        int status;
        bool controlRead;
    } cases[] = {{200, true},  {201, true},  {202, true}, {204, true},
                 {206, false}, {203, false}, {304, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        QFile::remove(logPath());
        enableLog();
        update->setURL(server.url(QStringLiteral("/status/%1/c.INF").arg(c.status)));
        const bool offered = update->NewVersionAvailable();
        const QStringList log = logMessages();
        EXPECT_EQ(log.contains("súbor sa nedá stiahnuť. proces aktualizácie ukončený."), !c.controlRead);
        // 204 has no body: an empty control file offers nothing.
        EXPECT_EQ(offered, c.controlRead && c.status != 204);
        if (c.controlRead) {
            EXPECT_EQ(update->ControlFileName(), temp + "/c.INF");
        }
    }
    // And for archives: 201 and 202 are unpacked, 206 is not.
    for (int status : {201, 202, 206}) {
        SCOPED_TRACE(status);
        // The program is restored before each status, so an earlier unpack cannot hide a later
        // failure.
        QFile::remove(programFile);
        QFile::copy(oldProgram, programFile);
        update->setURL(server.url(kControl));
        control({"url=" + server.url(QStringLiteral("/status/%1/prog.zip").arg(status)) +
                 "\nnewversion=1.0.0.1\nlocalversion={APP}/zeq.vastor.dorvinka\n"});
        ASSERT_TRUE(update->NewVersionAvailable()) << logMessages().join("\n").toStdString();
        update->StartUpdate();
        // The partial answer 206 is never unpacked, while 201 and 202 are.
        EXPECT_EQ(readFile(programFile) == "new program", status != 206);
        EXPECT_EQ(update->UpdatedFiles(), status != 206);
    }
}

TEST_F(UpdateRunTest, NoSelectedEntryWritesNoApplyLineAndDoesNotRestart) {
    serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    // Selected by size only: the installed file has that size already.
    const QString size = QString::number(QFileInfo(programFile).size());
    control({"url=" + server.url("/files/prog.zip") +
             "\nlocalversion={APP}/zeq.vastor.dorvinka\nnewsize=" + size + "\nappupdate=1\n"});
    enableLog();
    ASSERT_TRUE(update->NewVersionAvailable());
    // appupdate=1 already sets the restart flag after the check, even though nothing will be
    // fetched.
    EXPECT_TRUE(update->RequireRestart());
    update->StartUpdate();
    EXPECT_FALSE(update->UpdatedFiles());
    EXPECT_TRUE(spawned.empty());
    const QStringList log = logMessages();
    EXPECT_FALSE(log.contains("spracovanie aktaulizácií.."));
    EXPECT_TRUE(log.filter("spustenie " + programFile).isEmpty());
    // The archive is never requested, because the entry was not selected.
    EXPECT_EQ(server.requests().size(), 1) << "only the control file was fetched";
}

// A non-empty restartmessage asks Yes or No unless OnAppRestart is assigned, in which case the
// event decides, starting from allow true. An assigned OnAppDoClose is called in place of
// requestQuit.
TEST_F(UpdateRunTest, RestartIsAskedOrDecidedByTheEvent) {
    const QString sha = serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0100755)});
    struct Case {
        const char* name;
        QString restartMessage;
        int answer;      // for the restart question
        int eventAllows; // -1: no event
        bool doClose;    // OnAppDoClose assigned
        bool restarted;
    } cases[] = {
        {"no question", "", 0, -1, false, true},
        {"question answered Yes", "reštartovať?", zeq::mrYes, -1, false, true},
        {"question answered No", "reštartovať?", zeq::mrNo, -1, false, false},
        {"event allows", "reštartovať?", 0, 1, false, true},
        {"event refuses", "", 0, 0, false, false},
        {"close event replaces the quit", "", 0, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawned.clear();
        quits = 0;
        QFile::remove(logPath());
        QFile::remove(programFile);
        QFile::copy(oldProgram, programFile);
        control(
            {"url=" + server.url("/files/prog.zip") +
             "\nnewversion=1.0.0.1\nlocalversion={APP}/zeq.vastor.dorvinka\nappupdate=1\nrestartmessage=" +
             c.restartMessage + "\nsha256=" + sha + "\n"});
        enableLog();
        // ScriptedDialogs returns the queued answers and records each call. ScopedDialogs installs
        // it for this iteration only.
        zeq::ScriptedDialogs dialogs;
        if (c.answer)
            dialogs.answers.push_back(c.answer);
        zeq::ScopedDialogs scoped(dialogs);
        // Both handlers are reset each time, because their lambdas capture this iteration's case
        // and counters.
        update->OnAppRestart = nullptr;
        if (c.eventAllows >= 0)
            update->OnAppRestart = [&](TCustomAppUpdate*, bool& allow) {
                EXPECT_TRUE(allow);
                allow = c.eventAllows == 1;
            };
        int closes = 0;
        update->OnAppDoClose = nullptr;
        if (c.doClose)
            update->OnAppDoClose = [&](TCustomAppUpdate*) { ++closes; };
        ASSERT_TRUE(update->NewVersionAvailable());
        update->StartUpdate();
        EXPECT_EQ(readFile(programFile), "new program");
        EXPECT_EQ(spawned.size(), c.restarted ? 1u : 0u);
        EXPECT_EQ(quits, c.restarted && !c.doClose ? 1 : 0);
        EXPECT_EQ(closes, c.restarted && c.doClose ? 1 : 0);
        // The question is shown only when there is a message and no restart event.
        const bool asked = !c.restartMessage.isEmpty() && c.eventAllows < 0;
        ASSERT_EQ(dialogs.calls.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(dialogs.calls[0].text, c.restartMessage);
            EXPECT_EQ(dialogs.calls[0].type, zeq::MsgDlgType::Confirmation);
            EXPECT_EQ(dialogs.calls[0].buttons, zeq::mbYes | zeq::mbNo);
        }
        const QStringList log = logMessages();
        EXPECT_EQ(log.contains("spustenie " + programFile), c.restarted);
        // Every run that does not restart logs the refusal line, whether a No answer or the event
        // caused it.
        EXPECT_EQ(log.contains("užívateľ prerušil spustenie programu"), !c.restarted);
    }
}

TEST_F(UpdateRunTest, CorruptArchiveEndsTheRunWithTheZipErrorAndKeepsTheProgram) {
    serve("a.zip", {zipEntry("a.txt", "a")});
    serve("prog.zip", {zipEntry("zeq.vastor.dorvinka", QString(4000, 'N'), 0100755)});
    QByteArray bytes = readFile(www + "/prog.zip");
    // One byte inside the run of 4000 N is changed, so the program archive is damaged while its
    // size stays the same.
    bytes[bytes.indexOf(QByteArray(4000, 'N')) + 100] = 'M';
    writeFile(www + "/prog.zip", bytes);
    serve("b.zip", {zipEntry("b.txt", "b")});
    control({entry("/files/a.zip", "targetdir=SQL"),
             entry("/files/prog.zip", "localversion={APP}/zeq.vastor.dorvinka\nappupdate=1"),
             entry("/files/b.zip", "targetdir=HLP")});
    ASSERT_TRUE(update->NewVersionAvailable());
    // The entries are applied in order: the first archive is unpacked, the damaged one throws
    // EZipError, and the third is never reached.
    EXPECT_THROW(update->StartUpdate(), EZipError);
    EXPECT_TRUE(sameBytes(programFile, oldProgram));
    EXPECT_EQ(findFiles(app), QStringList{"zeq.vastor.dorvinka"}) << "no temporary entry file remains";
    EXPECT_EQ(findFiles(kind("SQL", "sql")), QStringList{"a.txt"}) << "the pairs before it were applied";
    EXPECT_FALSE(QFileInfo::exists(kind("HLP", "help"))) << "the pairs after it were not";
    EXPECT_TRUE(spawned.empty());
}

TEST_F(UpdateRunTest, ForceDirectoryTakesEveryArchive) {
    serve("a.zip", {zipEntry("a.txt", "a")});
    serve("b.zip", {zipEntry("sub/b.txt", "b")});
    control({entry("/files/a.zip", "targetdir=SQL"), entry("/files/b.zip", "localversion={APP}/x.dat")});
    // A forced directory receives every archive, whatever its targetdir or localversion, and the
    // dated update folder is never made.
    update->setForceDirectory(dir + "/forced");
    ASSERT_TRUE(update->NewVersionAvailable());
    update->StartUpdate();
    // The sub/ folder from b.zip is kept below the forced directory.
    EXPECT_EQ(findFiles(dir + "/forced"), (QStringList{"a.txt", "sub/b.txt"}));
    EXPECT_FALSE(QFileInfo::exists(root + "/update"));
}

// DoUpdate runs the check, asks the control file's query and unpacks only after a Yes; a No logs
// the interruption line.
TEST_F(UpdateRunTest, DoUpdateAsksTheReleaseQuestion) {
    serve("a.zip", {zipEntry("a.txt", "a")});
    for (int answer : {zeq::mrNo, zeq::mrYes}) {
        SCOPED_TRACE(answer);
        QFile::remove(logPath());
        // The query sits in the update section, next to newversion.
        QString text = "[update_win64]\nnewversion=1.0.0.1\nquery=aktualizovať?\n[files_win64]\ncount=1\n"
                       "[file1_win64]\n" +
                       entry("/files/a.zip", "targetdir=SQL");
        writeFile(www + "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF", text.toUtf8());
        enableLog();
        zeq::ScriptedDialogs dialogs;
        dialogs.answers.push_back(answer);
        zeq::ScopedDialogs scoped(dialogs);
        update->DoUpdate();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].text, "aktualizovať?");
        EXPECT_EQ(QFileInfo::exists(kind("SQL", "sql") + "/a.txt"), answer == zeq::mrYes);
        EXPECT_EQ(logMessages().contains("prerušené užívateľom."), answer == zeq::mrNo);
    }
}

} // namespace
