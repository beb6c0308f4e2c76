// The component's check against a real HTTPS server on 127.0.0.1: the control file is fetched,
// verified and read; the failures end the check with the update log's own line and leave no file.
#include "platform/net/sha256.h"
#include "tests/updater/updater_test_support.h"

#include <QElapsedTimer>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// The server path of the control file. Its last segment is the name of the local copy made in the
// temp directory (see control()).
const char* kControlPath = "/files/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF";

class UpdateDownloadTest : public UpdaterFixture {
protected:
    // SetUp serves `www` over HTTPS with test certificates, with "user:pass" as the credentials.
    // It also places a control file that lists one archive, plus a 150000-byte archive to
    // download, and turns on the update log.
    void SetUp() override {
        UpdaterFixture::SetUp();
        www = dir + "/www";
        archive = QByteArray(150000, 'z');
        writeFile(www + "/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF",
                  "[update_win64]\nnewversion=1.0.0.1\nquery=aktualizovať?\n[files_win64]\ncount=1\n"
                  "[file1_win64]\nurl=https://h/files/app.zip\nnewversion=1.0.0.1\n");
        writeFile(www + "/app.zip", archive);
        serveHttps(certs, server, www, "user:pass");
        enableLog();
    }
    QString control() const { return temp + "/zeq.vastor.dorvinka.INF"; }

    TestCertificates certs;
    TestWebServer server;
    QString www;
    QByteArray archive;
};

TEST_F(UpdateDownloadTest, GoodCheckFetchesVerifiesAndReadsTheControlFile) {
    update->setURL(server.url(kControlPath));
    int events = 0;
    // The event must fire exactly once, with the configured URL and the HTTP status.
    update->OnControlFileDownloaded = [&](TCustomAppUpdate*, const QString& url, int status) {
        ++events;
        EXPECT_EQ(url, update->URL());
        EXPECT_EQ(status, 200);
    };
    EXPECT_TRUE(update->NewVersionAvailable());
    EXPECT_EQ(events, 1);
    EXPECT_EQ(update->ServerVersion(), "1.0.0.1");
    EXPECT_EQ(update->AppInfo().UpdateMessage(), "aktualizovať?");
    ASSERT_EQ(update->FileList().Count(), 1);
    EXPECT_EQ(update->FileList()[0]->URL(), "https://h/files/app.zip");
    EXPECT_EQ(update->ControlFileName(), control());
    EXPECT_TRUE(QFileInfo::exists(control()));
    // The fixture's message pump counts its calls, so a positive count shows messages were
    // processed while the download was waiting.
    EXPECT_GT(pumps, 0);

    const QStringList log = logMessages();
    // The log starts with a separator line and environment details. Then come the check, the
    // download line naming the source and the local copy, and the status.
    ASSERT_GE(log.size(), 8);
    EXPECT_EQ(log[0], QString(30, '-'));
    EXPECT_TRUE(log[1].startsWith("OS version: "));
    EXPECT_TRUE(log[2].startsWith("prekladač: "));
    EXPECT_EQ(log[3], "verzia programu pre aktualizáciu: 1.0.2.0");
    EXPECT_EQ(log[4], "aktuálny adresár: " + QDir::currentPath());
    EXPECT_EQ(log[5], "adrssár pre sťahovanie súborov: " + temp);
    EXPECT_EQ(log[6], "kontrola novej verzie");
    EXPECT_EQ(log[7], "stiahnuté z " + update->URL() + ", uložené do " + control());
    EXPECT_EQ(log[8], "Download status: 200");
    EXPECT_TRUE(log.contains("New version found: 1.0.0.1"));

    // The component takes its local copy of the control file with it.
    update.reset();
    EXPECT_FALSE(QFileInfo::exists(control()));
}

// Every case must fail before anything is read. HTTP-level failures report 0, and the missing file
// reports its 404. In each case only the log is left in the temp directory.
TEST_F(UpdateDownloadTest, ChecksThatCannotFetchTheControlFileEndWithoutAFile) {
    TestWebServer wrongHost, plain;
    ASSERT_TRUE(wrongHost.start({www, certs.wrongHostCert, certs.wrongHostKey, {}, dir + "/wrong.log"}));
    ASSERT_TRUE(plain.start({www, {}, {}, {}, dir + "/plain.log"}));
    struct Case {
        const char* name;
        QString url;
        QString caFile;
        int status;
    } cases[] = {
        {"wrong host name", wrongHost.url(kControlPath), certs.caFile, 0},
        {"untrusted (test CA not given)", server.url(kControlPath), "", 0},
        {"not found", server.url("/files/wp-zeq.projekt/install/vastor/win64/other.INF"), certs.caFile, 404},
        {"plain http control file", plain.url(kControlPath), certs.caFile, 0},
        {"nothing listens", QStringLiteral("https://127.0.0.1:%1/x.INF").arg(unusedPort()), certs.caFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty log, so log.last() refers to this case's final line.
        QFile::remove(logPath());
        update->setURL(c.url);
        update->setCAFile(c.caFile);
        int seen = -1;
        update->OnControlFileDownloaded = [&](TCustomAppUpdate*, const QString&, int status) {
            seen = status;
        };
        EXPECT_FALSE(update->NewVersionAvailable());
        EXPECT_EQ(seen, c.status);
        const QStringList log = logMessages();
        EXPECT_TRUE(log.contains("Download status: " + QString::number(c.status)));
        EXPECT_EQ(log.last(), "súbor sa nedá stiahnuť. proces aktualizácie ukončený.");
        EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{"appupdate.log"});
    }
    EXPECT_TRUE(plain.requests().isEmpty()) << "a plain-http control file is never requested";
}

TEST_F(UpdateDownloadTest, AddressWithoutAFileNameIsSkippedWithALogLine) {
    // An empty address, a directory path and a ".." path all have no file name. They are rejected
    // with a log line, and the server never sees a request.
    for (const QString& url : {QString(), server.url("/files/"), server.url("/files/..")}) {
        QFile::remove(logPath());
        update->setURL(url);
        EXPECT_FALSE(update->NewVersionAvailable()) << url.toStdString();
        const QStringList log = logMessages();
        EXPECT_TRUE(log.contains("chyba: adresa " + url + " nemenuje súbor")) << url.toStdString();
        EXPECT_EQ(log.last(), "súbor sa nedá stiahnuť. proces aktualizácie ukončený.");
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateDownloadTest, BasicCredentialsAreUsedButNeverLogged) {
    // The /auth/ path needs the credentials set in SetUp. The check fails without them and
    // succeeds with them, whether they come from the username and password properties or from the
    // URL itself.
    update->setURL(server.url(QString(kControlPath).replace("/files/", "/auth/files/")));
    EXPECT_FALSE(update->NewVersionAvailable()) << "the server wants credentials";
    update->setUsername("user");
    update->setPassword("pass");
    EXPECT_TRUE(update->NewVersionAvailable());
    // Credentials in the address are left out of the log as well.
    update->setUsername("");
    update->setPassword("");
    update->setURL(QString(update->URL()).replace("https://", "https://user:pass@"));
    EXPECT_TRUE(update->NewVersionAvailable());
    const QString log = QString::fromUtf8(readFile(logPath()));
    // Nowhere in the log may the password appear. The logged address is the one without
    // "user:pass@".
    EXPECT_FALSE(log.contains("pass")) << log.toStdString();
    EXPECT_TRUE(log.contains("stiahnuté z " + server.url("/auth/files/")));
}

// Over plain http a download succeeds only with a matching SHA-256, and the match ignores letter
// case (upper-case digest). Over https the digest is optional, but a wrong one still fails.
TEST_F(UpdateDownloadTest, ArchivesOverPlainHttpNeedTheirDigest) {
    TestWebServer plain;
    ASSERT_TRUE(plain.start({www, {}, {}, {}, dir + "/plain.log"}));
    const QString target = temp + "/app.zip";
    const QString digest = zeq::net::sha256Hex(archive);
    struct Case {
        const char* name;
        QString url;
        QString sha256;
        int status;
    } cases[] = {
        {"http without sha256", plain.url("/files/app.zip"), "", 0},
        {"http with a wrong sha256", plain.url("/files/app.zip"), zeq::net::sha256Hex("x"), 0},
        {"https with a wrong sha256", server.url("/files/app.zip"), zeq::net::sha256Hex("x"), 0},
        {"http with its sha256", plain.url("/files/app.zip"), digest.toUpper(), 200},
        {"https with its sha256", server.url("/files/app.zip"), digest, 200},
        {"https without sha256", server.url("/files/app.zip"), "", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        int64_t lastPos = 0, lastSize = 0;
        QString progressName;
        update->OnFileProgress = [&](TCustomAppUpdate*, const QString& name, int64_t pos, int64_t size) {
            progressName = name;
            lastPos = pos;
            lastSize = size;
        };
        EXPECT_EQ(update->URLGetFile(c.url, target, c.sha256), c.status);
        // Whether it succeeds or fails, no ".part" file is left behind; the target exists only
        // after a 200.
        EXPECT_EQ(QFileInfo::exists(target), c.status == 200);
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
        if (c.status == 200) {
            EXPECT_EQ(readFile(target), archive);
            // The last progress event gives the file name and reports the full size as both
            // position and total.
            EXPECT_EQ(progressName, "app.zip");
            EXPECT_EQ(lastPos, archive.size());
            EXPECT_EQ(lastSize, archive.size());
        }
    }
}

TEST_F(UpdateDownloadTest, SlowDownloadKeepsProcessingMessagesAndRefusesANestedOne) {
    // A message handled during the wait asks for a second download: it is refused at once and
    // the first one finishes undisturbed.
    int nestedStatus = -1;
    // The pump is replaced so that its 50th call starts a second download while the first is still
    // waiting.
    updaterModule().processMessages = [&] {
        ++pumps;
        if (pumps == 50)
            nestedStatus = update->URLGetFile(server.url("/files/app.zip"), temp + "/nested.zip");
    };
    EXPECT_EQ(update->URLGetFile(server.url("/slow/10"), temp + "/slow.bin"), 200);
    // /slow/10 sends ten blocks of 16384 bytes, so the complete file is 163840 bytes.
    EXPECT_EQ(readFile(temp + "/slow.bin").size(), 10 * 16384);
    // The nested request returns 0 at once and never creates its file.
    EXPECT_EQ(nestedStatus, 0);
    EXPECT_FALSE(QFileInfo::exists(temp + "/nested.zip"));
    // About one second of waiting with a 1 ms sleep per round.
    EXPECT_GT(pumps, 100);
}

// A download past its deadline, or whose body runs past the announced size, ends like any failed
// download: status 0, the reason and the status in the log, no file.
TEST_F(UpdateDownloadTest, DeadlineAndAnnouncedSizeEndTheDownload) {
    // The default deadline is 30 * 60 = 1800 seconds. Each case sets its own deadline in seconds.
    EXPECT_EQ(update->DownloadTimeout(), 30 * 60);
    const QString target = temp + "/bounded.bin";
    struct Case {
        const char* name;
        const char* path;
        long deadline;
        const char* reason;
    } cases[] = {
        // 16 KiB every 100 ms: well above the stall limit, but 6 s in all.
        {"past the deadline", "/slow/60", 2, "timed out after"},
        {"more than announced", "/overlong/1000/60000", 60, "server posiela viac ako ohlásených 1000 bajtov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        update->setDownloadTimeout(c.deadline);
        QFile::remove(logPath());
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(update->URLGetFile(server.url(c.path), target), 0);
        // Both cases must end well before the body would have finished, which shows that the
        // deadline or the size check stopped the download early.
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
        const QStringList log = logMessages();
        // The log holds exactly three lines, and the last two are the error with its reason and
        // the status 0.
        ASSERT_EQ(log.size(), 3);
        EXPECT_TRUE(log[1].startsWith("chyba: ") && log[1].contains(c.reason)) << log[1].toStdString();
        EXPECT_EQ(log[2], "Download status: 0");
    }
    // The same component goes on with the next download.
    EXPECT_EQ(update->URLGetFile(server.url("/files/app.zip"), temp + "/app.zip"), 200);
}

// An error out of a handler during the wait (the progress event, or a message handled by the pump)
// reaches the caller; the download is abandoned with its partial file, and the next one runs.
TEST_F(UpdateDownloadTest, AnErrorDuringTheWaitAbandonsTheDownload) {
    const QString target = temp + "/slow.bin";
    // The first round throws from the progress event. The second throws from the 20th pump call,
    // with the progress handler cleared so only the pump can fail.
    for (bool fromProgress : {true, false}) {
        SCOPED_TRACE(fromProgress ? "progress event" : "message pump");
        int calls = 0;
        if (fromProgress) {
            update->OnFileProgress = [](TCustomAppUpdate*, const QString&, int64_t, int64_t) {
                throw std::runtime_error("progress");
            };
        } else {
            update->OnFileProgress = {};
            updaterModule().processMessages = [&] {
                if (++calls == 20)
                    throw std::runtime_error("pump");
            };
        }
        // The exception reaches the caller unchanged, and both the partial ".part" file and the
        // target are removed.
        EXPECT_THROW(update->URLGetFile(server.url("/slow/20"), target), std::runtime_error);
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
        EXPECT_FALSE(QFileInfo::exists(target));

        update->OnFileProgress = {};
        // The handlers are put back to harmless ones so the follow-up download can show the
        // component still works after the exception.
        updaterModule().processMessages = [this] { ++pumps; };
        EXPECT_EQ(update->URLGetFile(server.url("/files/app.zip"), temp + "/app.zip"), 200);
        EXPECT_EQ(readFile(temp + "/app.zip"), archive);
    }
}

} // namespace
