// The update log: line format, the logging switch, folders, and the lines of a whole check.
#include "tests/updater/updater_test_support.h"
#include "updater/update_log.h"

#include <QRegularExpression>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

class UpdateLogTest : public UpdaterFixture {};

TEST_F(UpdateLogTest, LineFormat) {
    DoLog(true, logPath(), "prvý riadok");
    DoLog(true, logPath(), "");
    DoLog(false, logPath(), "never");
    const QString stamp = logTimeStamp(QDateTime(QDate(2024, 1, 31), QTime(9, 8, 7)));
    EXPECT_TRUE(stamp.contains("9:08:07") || stamp.contains("09:08:07")) << stamp.toStdString();
    EXPECT_TRUE(stamp.contains("31") && stamp.contains("24")) << stamp.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(logPath())), stamp + ": prvý riadok\r\n" + stamp + ": \r\n");
}

TEST_F(UpdateLogTest, LoggingSwitchAndLogFileName) {
    update->DoUpdateLog("off");
    update->Log("always");
    EXPECT_EQ(logMessages(), QStringList{"always"});
    enableLog();
    update->DoUpdateLog("on");
    EXPECT_EQ(logMessages(), (QStringList{"always", "on"}));

    update->Logging().setFilename("{TMP}\\logs\\deep\\update.log");
    EXPECT_EQ(update->logFilePath(), temp + "/logs/deep/update.log");
    update->DoUpdateLog("in a new folder");
    EXPECT_TRUE(
        QString::fromUtf8(readFile(temp + "/logs/deep/update.log")).endsWith(": in a new folder\r\n"));
}

TEST_F(UpdateLogTest, FolderThatCannotBeMadeDropsTheLineButAnUnwritableFileRaises) {
    writeFile(dir + "/plain", "a file, not a folder");
    EXPECT_NO_THROW(DoLog(true, dir + "/plain/sub/update.log", "dropped"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/plain/sub"));
    QDir().mkpath(dir + "/a-folder");
    EXPECT_THROW(DoLog(true, dir + "/a-folder", "x"), EInOutError);
}

TEST_F(UpdateLogTest, ControlFileContentsAndGeneralInformation) {
    enableLog();
    const QString control =
        useControlFile("[update_win64]\r\nnewversion=1.0.0.0\r\n\r\n[files_win64]\r\ncount=1\r\n");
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
    EXPECT_THROW(update->DoVersionCheck(), EInOutError);
}

} // namespace
