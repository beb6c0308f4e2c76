// Rules of the check and its downloads against the local HTTPS server: state kept and replaced
// between two checks, statuses, credentials kept out of the log, file names that would leave the
// temporary folder, addresses with NUL, special files named by the control file, absurd counts,
// trickling servers, partial files, expired certificates and the private temporary folder.
#include "platform/core/temp_folder.h"
#include "tests/updater/served_update_fixture.h"
#include "updater/update_checksum.h"

#include <QElapsedTimer>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

using CheckRulesTest = ServedUpdateFixture;

TEST_F(CheckRulesTest, TwoChecksInARow) {
    const QString two = "[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=2\n[file1_win64]\nurl=a\n"
                        "appupdate=1\nparams=/p\n[file2_win64]\nurl=b\n";
    const QString one = "[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=1\n[file1_win64]\nurl=c\n";
    const QString none = "[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=0\n[file1_win64]\nurl=d\n";
    const QString same = "[update_win64]\nnewversion=1.0.0.0\n[files_win64]\ncount=1\n[file1_win64]\nurl=e\n";
    const QString inf = www + "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF";
    struct Case {
        const char* name;
        QString second; // empty: the control file is gone (404)
        bool offered;
        QStringList urls; // the file list after the second check
        bool requireRestart;
    } cases[] = {
        {"a new list replaces the old one", one, true, {"c"}, false},
        {"the same list does not pile up", two, true, {"a", "b"}, true},
        {"a failed download keeps the list", "", false, {"a", "b"}, false},
        {"count 0 offers nothing", none, false, {"a", "b"}, false},
        {"an equal version offers nothing", same, false, {"a", "b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(inf, two.toUtf8());
        ASSERT_TRUE(update->NewVersionAvailable());
        ASSERT_TRUE(update->RequireRestart());
        if (c.second.isEmpty())
            QFile::remove(inf);
        else
            writeFile(inf, c.second.toUtf8());
        QFile::remove(logPath());
        enableLog();
        EXPECT_EQ(update->NewVersionAvailable(), c.offered);
        QStringList urls;
        for (int i = 0; i < update->FileList().Count(); ++i)
            urls << update->FileList()[i]->URL();
        EXPECT_EQ(urls, c.urls);
        EXPECT_EQ(update->RequireRestart(), c.requireRestart)
            << "every check clears the restart request first";
        EXPECT_EQ(logMessages().contains("nová verzia nenájdená"), c.second == none);
    }
}

TEST_F(CheckRulesTest, CredentialsInTheControlFileNeverReachTheLog) {
    control({"url=https://user:secret@127.0.0.1:1/files/a.zip\nnewversion=1.0.0.1\ntargetdir=SQL\n"});
    enableLog();
    ASSERT_TRUE(update->NewVersionAvailable());
    update->StartUpdate();
    const QString log = QString::fromUtf8(readFile(logPath()));
    EXPECT_FALSE(log.contains("secret")) << log.toStdString();
    EXPECT_TRUE(log.contains("url=https://127.0.0.1:1/files/a.zip"));
    EXPECT_TRUE(log.contains("stiahnuté z https://127.0.0.1:1/files/a.zip"));
}

TEST_F(CheckRulesTest, FileNamesThatWouldLeaveTheTemporaryFolderAreRefused) {
    serve("a.zip", {zipEntry("a.txt", "a")});
    control({entry("/files/a.zip", "targetdir=SQL")});
    const QStringList names{"../a.zip",  "sub/a.zip", "..", ".", "", QString("a") + QChar(0) + "b.zip",
                            "/tmp/a.zip"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(logPath());
        enableLog();
        update->OnFileNameFromURL = nullptr;
        ASSERT_TRUE(update->NewVersionAvailable());
        const QStringList before = findFiles(dir);
        update->OnFileNameFromURL = [&](TCustomAppUpdate*, const QString&, QString& fileName) {
            fileName = name;
        };
        update->StartUpdate();
        QStringList after = findFiles(dir);
        after.removeAll("tmp/appupdate.log");
        QStringList expected = before;
        expected.removeAll("tmp/appupdate.log");
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(logMessages().filter(" nemenuje súbor").isEmpty());
    }
    update->OnFileNameFromURL = nullptr;
}

TEST_F(CheckRulesTest, AnAddressWithNulMakesItsEntryInactive) {
    serve("a.zip", {zipEntry("a.txt", "a")});
    QByteArray text =
        ("[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=2\n[file1_win64]\nurl=" +
         server.url("/files/a.zip") +
         "\nnewversion=1.0.0.1\ntargetdir=SQL\n[file2_win64]\nurl=" + server.url("/files/a.zip"))
            .toUtf8();
    text += '\0';
    text += "/../b.zip\nnewversion=1.0.0.1\ntargetdir=HLP\n";
    writeFile(www + "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF", text);
    ASSERT_TRUE(update->NewVersionAvailable());
    ASSERT_EQ(update->FileList().Count(), 2);
    EXPECT_TRUE(update->FileList()[0]->Active());
    EXPECT_FALSE(update->FileList()[1]->Active());
    update->StartUpdate();
    EXPECT_TRUE(QFileInfo::exists(kind("SQL", "sql") + "/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(kind("HLP", "help")));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(CheckRulesTest, SpecialFilesNamedByTheControlFileDoNotBlock) {
    const QString fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto task = std::async(std::launch::async, [&] {
        bool exists = true;
        const int32_t sum = GetChecksumOfFile(fifo, exists);
        return std::make_tuple(GetFileVersion(fifo), sum, exists, GetFileSizeByPath(fifo));
    });
    if (task.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free the blocked reader so that the test can end.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        ::close(fd);
        FAIL() << "reading a FIFO blocked";
    }
    const auto [version, sum, exists, size] = task.get();
    EXPECT_EQ(version, "");
    EXPECT_EQ(sum, 0);
    EXPECT_FALSE(exists);
    EXPECT_EQ(size, -1);
}

TEST_F(CheckRulesTest, AnAbsurdCountIsBoundedByTheSectionsPresent) {
    writeFile(www + "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF",
              "[update_win64]\nnewversion=1.0.0.1\n[files_win64]\ncount=2147483647\n[file1_win64]\nurl=a\n");
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(update->NewVersionAvailable());
    EXPECT_LE(update->FileList().Count(), 3);
    EXPECT_EQ(update->FileList()[0]->URL(), "a");
    EXPECT_LT(t.elapsed(), 20000);
}

TEST_F(CheckRulesTest, ATricklingServerIsAbandoned) {
    update->setStallTimeout(2);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(update->URLGetFile(server.url("/trickle/40"), temp + "/t.bin"), 0);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_FALSE(QFileInfo::exists(temp + "/t.bin"));
    EXPECT_FALSE(QFileInfo::exists(temp + "/t.bin.part"));
}

TEST_F(CheckRulesTest, TheBodyGoesToAPartialFileFirst) {
    const QString target = temp + "/slow.bin";
    writeFile(target, "old contents");
    int checked = 0;
    update->OnFileProgress = [&](TCustomAppUpdate*, const QString&, int64_t, int64_t) {
        if (checked++ == 2) {
            EXPECT_EQ(readFile(target), "old contents") << "the target is untouched while the body arrives";
            EXPECT_TRUE(QFileInfo::exists(target + ".part"));
        }
    };
    EXPECT_EQ(update->URLGetFile(server.url("/slow/5"), target), 200);
    EXPECT_GT(checked, 2);
    EXPECT_EQ(readFile(target).size(), 5 * 16384);
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
}

TEST_F(CheckRulesTest, AnExpiredCertificateIsRefusedAlsoWithACaFile) {
    TestWebServer expired;
    ASSERT_TRUE(expired.start({www, certs.expiredCert, certs.expiredKey, {}, dir + "/expired.log"}));
    control({});
    int status = -1;
    update->OnControlFileDownloaded = [&](TCustomAppUpdate*, const QString&, int s) { status = s; };
    update->setURL(expired.url(kControl));
    EXPECT_FALSE(update->NewVersionAvailable());
    EXPECT_EQ(status, 0);
    // curl, the reference client, refuses it as well (60: the peer's certificate did not verify).
    QProcess curl;
    curl.start("curl", {"-sf", "--cacert", certs.caFile, "-o", "/dev/null", expired.url(kControl)});
    ASSERT_TRUE(curl.waitForFinished(30000));
    EXPECT_EQ(curl.exitCode(), 60);
}

TEST(TempFolderAccess, GroupOrOtherAccessIsRefused) {
    QTemporaryDir tmp;
    const int modes[][2] = {{0700, 1}, {0750, 0}, {0710, 0}, {0770, 0}, {0705, 0}, {0701, 0}, {0500, 1}};
    for (const auto& m : modes) {
        const QString d = tmp.path() + QStringLiteral("/m%1").arg(m[0], 0, 8);
        QDir().mkpath(d);
        ::chmod(QFile::encodeName(d).constData(), static_cast<mode_t>(m[0]));
        EXPECT_EQ(zeq::isPrivateFolder(d), m[1] == 1) << std::oct << m[0];
    }
}

} // namespace
