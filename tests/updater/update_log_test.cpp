// The update log: line format, the logging switch, folders, and the lines of a whole check.
#include "tests/updater/updater_test_support.h"
#include "updater/update_apply.h"
#include "updater/update_log.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// Each test runs in UpdaterFixture's scratch folder, where the default log lives in temp as
// appupdate.log.
class UpdateLogTest : public UpdaterFixture {
protected:
    // A folder anyone may write into, sticky as /tmp, that another user can reach.
    QString sharedFolder() {
        const QString shared = dir + "/shared";
        QDir().mkpath(shared);
        // The scratch folder becomes 0755, so the other account can reach the shared folder below
        // it.
        EXPECT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
        // 01777 is world-writable with the sticky bit: anyone may create names there, but only
        // their owner may remove them.
        EXPECT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        return shared;
    }
};

// DoLog appends "<stamp>: <text>" ending in CRLF. An empty text still gives a line, and false as
// the first argument writes nothing.
TEST_F(UpdateLogTest, LineFormat) {
    DoLog(true, logPath(), "prvý riadok");
    DoLog(true, logPath(), "");
    DoLog(false, logPath(), "never");
    const QString stamp = logTimeStamp(QDateTime(QDate(2024, 1, 31), QTime(9, 8, 7)));
    // The hour may appear with or without a leading zero, so both forms are accepted.
    EXPECT_TRUE(stamp.contains("9:08:07") || stamp.contains("09:08:07")) << stamp.toStdString();
    EXPECT_TRUE(stamp.contains("31") && stamp.contains("24")) << stamp.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(logPath())), stamp + ": prvý riadok\r\n" + stamp + ": \r\n");
}

TEST_F(UpdateLogTest, LoggingSwitchAndLogFileName) {
    // Log writes whatever the switch says, while DoUpdateLog writes only when logging is enabled:
    // "off" is dropped and "on" is kept.
    update->DoUpdateLog("off");
    update->Log("always");
    EXPECT_EQ(logMessages(), QStringList{"always"});
    enableLog();
    update->DoUpdateLog("on");
    EXPECT_EQ(logMessages(), (QStringList{"always", "on"}));

    // The log name accepts prefixes and backslashes. The first write makes the missing logs/deep
    // folders.
    update->Logging().setFilename("{TMP}\\logs\\deep\\update.log");
    EXPECT_EQ(update->logFilePath(), temp + "/logs/deep/update.log");
    update->DoUpdateLog("in a new folder");
    EXPECT_TRUE(
        QString::fromUtf8(readFile(temp + "/logs/deep/update.log")).endsWith(": in a new folder\r\n"));
}

TEST_F(UpdateLogTest, FolderThatCannotBeMadeDropsTheLineAndAnUnopenableFileIsSaidOnce) {
    // No folder can be made below a plain file, so the line is dropped without a throw and nothing
    // is created.
    writeFile(dir + "/plain", "a file, not a folder");
    EXPECT_NO_THROW(DoLog(true, dir + "/plain/sub/update.log", "dropped"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/plain/sub"));
    // A 300-character name is too long for the file system, so opening fails with ENAMETOOLONG.
    // Two writes must still yield exactly one stderr line.
    const QString tooLong = dir + "/" + QString(300, 'n');
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(DoLog(true, tooLong, "x"));
    EXPECT_NO_THROW(DoLog(true, tooLong, "y"));
    EXPECT_EQ(QString::fromStdString(::testing::internal::GetCapturedStderr()),
              "log aktualizácie " + tooLong +
                  " sa nepoužije: " + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) + "\n");
}

// In a shared folder (mode 1777, as /tmp) anyone may plant the log's name before we write it.
TEST_F(UpdateLogTest, PlantedLogsAreRefusedOnceAndTheirTargetsStayUnchanged) {
    // Planting as another account needs chown and setresuid, which only root may use.
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting as another user needs a test that runs as root";
    const QString shared = sharedFolder();
    const QString victim = dir + "/victim";
    QString log;
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* said;
    } cases[] = {
        {"symbolic link", [&] { QFile::link(victim, log); }, "symbolický odkaz"},
        // Opening another user's link in a sticky folder to create fails with EACCES, before
        // O_NOFOLLOW could say ELOOP.
        {"another user's symbolic link",
         [&] { ASSERT_TRUE(asOtherUser([&] { ::_exit(QFile::link(victim, log) ? 0 : 1); })); }, nullptr},
        {"another user's file",
         [&] {
             // The file is written as root and then handed to uid and gid 65534, so it belongs to
             // another user.
             writeFile(log, "theirs\n");
             ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 65534, 65534), 0);
         },
         "patrí inému používateľovi"},
        {"second name of a file",
         [&] { ::link(QFile::encodeName(victim).constData(), QFile::encodeName(log).constData()); },
         "má viac mien"},
        {"fifo", [&] { ::mkfifo(QFile::encodeName(log).constData(), 0666); }, "nie je obyčajný súbor"},
        {"folder", [&] { QDir().mkpath(log); }, "nie je obyčajný súbor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first is the default name; each case has its own, as each refusal is said once.
        log =
            shared + (&c == cases ? QString("/appupdate.log") : QString("/appupdate-%1.log").arg(&c - cases));
        writeFile(victim, "victim\n");
        c.plant();
        // Only a plain file that is not a link is read beforehand. Links, fifos and folders are
        // left unread, and opening a fifo to read would wait for a writer.
        const bool plainFile = QFileInfo(log).isFile() && !QFileInfo(log).isSymLink();
        const QByteArray before = plainFile ? readFile(log) : QByteArray();
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(DoLog(true, log, "first"));
        EXPECT_NO_THROW(DoLog(true, log, "second"));
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The victim stays reachable through the link or the second name, and keeping its bytes
        // shows nothing was written through the planted name.
        EXPECT_EQ(readFile(victim), "victim\n");
        if (plainFile) {
            EXPECT_EQ(readFile(log), before);
        }
        // A null reason marks the other user's link: the open fails with EACCES and the system's
        // message is reported instead of a fixed text.
        const QString why = c.said ? QString(c.said) : QString::fromLocal8Bit(std::strerror(EACCES));
        EXPECT_EQ(QString::fromStdString(said), "log aktualizácie " + log + " sa nepoužije: " + why + "\n")
            << "said once";
        // Both removals run because the plant may be a file, a link, a fifo or a folder.
        QFile::remove(log);
        QDir(log).removeRecursively();
    }
    // A log of our own that we made is written.
    log = shared + "/appupdate.log";
    // A fresh name we create in the same shared folder is accepted, so the refusals come from what
    // was planted, not from the folder.
    DoLog(true, log, "ours");
    EXPECT_TRUE(QString::fromUtf8(readFile(log)).endsWith(": ours\r\n"));
}

// The updater itself, as root, with its log name taken by another user's link in a sticky folder.
TEST_F(UpdateLogTest, AnotherUsersLinkAsTheLogLetsTheApplyGoOn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting as another user needs a test that runs as root";
    const QString shared = sharedFolder();
    const QString victim = dir + "/victim";
    writeFile(victim, "victim\n");
    const QString log = shared + "/appupdate.log";
    // The child drops to the other account, makes the link and exits 0 only if that worked.
    ASSERT_TRUE(asOtherUser([&] { ::_exit(QFile::link(victim, log) ? 0 : 1); }));
    const QString zip = temp + "/x.zip";
    makeZip(zip, {zipEntry("zeq.vastor.dorvinka", "new program", 0100755), zipEntry("help/a.txt", "a")});
    ::testing::internal::CaptureStderr();
    // The refused log does not stop the apply: the program and help/a.txt are installed and the
    // archive is deleted, while only one refusal line reaches stderr.
    EXPECT_NO_THROW(ApplyFileUpdate(true, log, programFile, zip, temp));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(victim), "victim\n");
    EXPECT_EQ(readFile(programFile), "new program");
    EXPECT_EQ(readFile(QFileInfo(programFile).path() + "/help/a.txt"), "a");
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_EQ(QString::fromStdString(said), "log aktualizácie " + log + " sa nepoužije: " +
                                                QString::fromLocal8Bit(std::strerror(EACCES)) + "\n");
}

TEST_F(UpdateLogTest, ControlFileContentsAndGeneralInformation) {
    enableLog();
    const QString control =
        useControlFile("[update_win64]\r\nnewversion=1.0.0.0\r\n\r\n[files_win64]\r\ncount=1\r\n");
    // The check lists the control file line by line, blank lines included, before logging the
    // version comparison.
    EXPECT_EQ(update->DoVersionCheck(), 5);
    const QStringList expected{"obsah súboru " + control + ":",
                               "[update_win64]",
                               "newversion=1.0.0.0",
                               "",
                               "[files_win64]",
                               "count=1",
                               "",
                               "Version check: Version compare 1.0.0.0 with 1.0.0.0"};
    EXPECT_EQ(logMessages(), expected);

    // A missing control file cannot be listed: the input-output error reaches the caller.
    update->setControlFile(temp + "/missing.INF");
    update->Logging().setEnabled(false);
    // Even with logging off, the missing file makes DoVersionCheck throw EInOutError.
    EXPECT_THROW(update->DoVersionCheck(), EInOutError);
}

} // namespace
