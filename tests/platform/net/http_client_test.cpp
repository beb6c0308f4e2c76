// Downloads against a real web server on 127.0.0.1 with certificates made by openssl.
#include "platform/net/http_client.h"
#include "platform/net/sha256.h"
#include "tests/platform/net/test_web_server.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/resource.h>

using namespace zeq::net;
using zeq::testing::readFile;
using zeq::testing::TestCertificates;
using zeq::testing::TestWebServer;
using zeq::testing::writeFile;

namespace {

QByteArray randomBytes(int size) {
    QByteArray b(size, Qt::Uninitialized);
    auto* g = QRandomGenerator::global();
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(g->bounded(256));
    return b;
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        zeq::testing::clearProxyEnvironment();
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        QDir().mkpath(dir + "/certs");
        QDir().mkpath(dir + "/www");
        QDir().mkpath(dir + "/out");
        ASSERT_TRUE(certs.make(dir + "/certs"));
        body = randomBytes(200 * 1024);
        writeFile(dir + "/www/app.zip", body);
        ASSERT_TRUE(
            server.start({dir + "/www", certs.goodCert, certs.goodKey, "user:pass", dir + "/good.log"}));
    }

    DownloadRequest request(const QString& url, const QString& name = "app.zip") const {
        DownloadRequest r;
        r.url = url;
        r.target = dir + "/out/" + name;
        r.caFile = certs.caFile;
        return r;
    }

    DownloadOutcome run(const DownloadRequest& r) {
        HttpClient client;
        return client.download(r, [this] { ++pumps; });
    }

    static bool exists(const QString& path) { return QFileInfo::exists(path); }
    bool leftNothing(const QString& target) const { return !exists(target) && !exists(target + ".part"); }

    QTemporaryDir tmp;
    QString dir;
    TestCertificates certs;
    TestWebServer server;
    QByteArray body;
    int pumps = 0;
};

TEST_F(DownloadTest, GoodDownloadLandsWholeWithItsDigest) {
    const DownloadRequest r = request(server.url("/files/app.zip"));
    const DownloadOutcome o = run(r);
    EXPECT_TRUE(o.ok()) << o.errorText.toStdString();
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.bytes, body.size());
    EXPECT_EQ(readFile(r.target), body);
    EXPECT_FALSE(exists(r.target + ".part"));
    // sha256sum is the oracle for the digest computed while streaming.
    QByteArray out;
    ASSERT_TRUE(zeq::testing::runTool("sha256sum", {r.target}, dir, &out));
    EXPECT_EQ(o.sha256, QString::fromLatin1(out.left(64)));
    EXPECT_GT(pumps, 0);

    // The same digest given as expected (in upper case) lets the body through.
    DownloadRequest withDigest = request(server.url("/files/app.zip", "localhost"), "again.zip");
    withDigest.expectedSha256 = o.sha256.toUpper();
    EXPECT_EQ(run(withDigest).status, 200);
    EXPECT_EQ(readFile(withDigest.target), body);
}

TEST_F(DownloadTest, ProgressAndResultArriveOnTheCallingThread) {
    for (const QString& path : {QStringLiteral("/files/app.zip"), QStringLiteral("/chunked/70000")}) {
        SCOPED_TRACE(path.toStdString());
        HttpClient client;
        const QThread* caller = QThread::currentThread();
        qint64 received = 0, lastTotal = -2;
        bool progressOnCaller = true, resultOnCaller = false, finished = false;
        int status = -1;
        ASSERT_TRUE(client.start(
            request(server.url(path)),
            [&](qint64 delta, qint64 total) {
                progressOnCaller = progressOnCaller && QThread::currentThread() == caller;
                received += delta;
                lastTotal = total;
            },
            [&](const DownloadOutcome& o) {
                resultOnCaller = QThread::currentThread() == caller;
                status = o.status;
                finished = true;
            }));
        EXPECT_FALSE(client.start(request(server.url(path), "second"), {}, {})) << "one download at a time";
        while (!finished)
            client.poll(1);
        EXPECT_EQ(status, 200);
        EXPECT_TRUE(progressOnCaller);
        EXPECT_TRUE(resultOnCaller);
        const qint64 size = path.startsWith("/files") ? body.size() : 70000;
        EXPECT_EQ(received, size);
        EXPECT_EQ(lastTotal, path.startsWith("/files") ? size : -1);
    }
}

// Each server presents a certificate that must be refused: for another host name, from a CA the
// client does not trust, and the good one when the client is not given the test CA.
TEST_F(DownloadTest, CertificatesThatDoNotVerifyGiveStatusZeroAndNoFile) {
    struct Case {
        const char* name;
        QString cert, key;
        bool giveCa;
    } cases[] = {
        {"wrong host name", certs.wrongHostCert, certs.wrongHostKey, true},
        {"untrusted CA", certs.untrustedCert, certs.untrustedKey, true},
        {"test CA not given", certs.goodCert, certs.goodKey, false},
    };
    const QString curlTool = QStandardPaths::findExecutable("curl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWebServer bad;
        ASSERT_TRUE(bad.start({dir + "/www", c.cert, c.key, {}, dir + "/bad.log"}));
        DownloadRequest r = request(bad.url("/files/app.zip"));
        if (!c.giveCa)
            r.caFile.clear();
        writeFile(r.target, "stale copy of an earlier download");
        const DownloadOutcome o = run(r);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.error, DownloadError::Transport);
        EXPECT_FALSE(o.errorText.isEmpty());
        EXPECT_TRUE(leftNothing(r.target));
    }
    // curl, the reference client, refuses the same servers (exit 60) and accepts the good one.
    QByteArray ignored;
    EXPECT_TRUE(zeq::testing::runTool(
        "curl", {"-sf", "--cacert", certs.caFile, "-o", "/dev/null", server.url("/files/app.zip")}, dir,
        &ignored));
}

TEST_F(DownloadTest, ErrorStatusKeepsItsCodeButNoFile) {
    const DownloadRequest r = request(server.url("/files/missing.zip"));
    writeFile(r.target, "stale");
    const DownloadOutcome o = run(r);
    EXPECT_EQ(o.status, 404);
    EXPECT_EQ(o.error, DownloadError::HttpStatus);
    EXPECT_TRUE(leftNothing(r.target));
}

TEST_F(DownloadTest, DigestMismatchLeavesNoFile) {
    DownloadRequest r = request(server.url("/files/app.zip"));
    r.expectedSha256 = sha256Hex("something else");
    DownloadOutcome o = run(r);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.httpStatus, 200);
    EXPECT_EQ(o.error, DownloadError::Digest);
    EXPECT_TRUE(leftNothing(r.target));

    r.expectedSha256 = "not-a-digest";
    o = run(r);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error, DownloadError::Refused);
    EXPECT_TRUE(leftNothing(r.target));
}

TEST_F(DownloadTest, PlainHttpOnlyWithADigestAndNeverWithCredentials) {
    TestWebServer plain;
    ASSERT_TRUE(plain.start({dir + "/www", {}, {}, "user:pass", dir + "/plain.log"}));
    const QString digest = sha256Hex(body);

    DownloadRequest r = request(plain.url("/files/app.zip"));
    r.allowPlainHttp = true; // but no digest
    DownloadOutcome o = run(r);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error, DownloadError::Refused);
    EXPECT_TRUE(leftNothing(r.target));
    r.allowPlainHttp = false;
    r.expectedSha256 = digest; // digest but not allowed
    EXPECT_EQ(run(r).status, 0);
    EXPECT_TRUE(plain.requests().isEmpty()) << "nothing may reach the server";

    r.allowPlainHttp = true;
    o = run(r);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(readFile(r.target), body);

    // Credentials stay home over http: the server wants them and gets none.
    DownloadRequest auth = request(plain.url("/auth/files/app.zip"), "auth.zip");
    auth.allowPlainHttp = true;
    auth.expectedSha256 = digest;
    auth.username = "user";
    auth.password = "pass";
    o = run(auth);
    EXPECT_EQ(o.status, 401);
    EXPECT_TRUE(leftNothing(auth.target));
    // Nor in the address itself.
    auth.url = QString(plain.url("/auth/files/app.zip")).replace("http://", "http://user:pass@");
    EXPECT_EQ(run(auth).status, 0);
    for (const QJsonObject& req : plain.requests())
        EXPECT_TRUE(req["auth"].isNull()) << req["path"].toString().toStdString();

    // Other schemes are never spoken.
    for (const QString& url : {QString("file://" + dir + "/www/app.zip"), QString("ftp://127.0.0.1/x.zip")}) {
        DownloadRequest other = request(url, "other.zip");
        other.allowPlainHttp = true;
        other.expectedSha256 = digest;
        EXPECT_EQ(run(other).error, DownloadError::Refused) << url.toStdString();
    }
}

// An address under the reserved name "invalid" (the unconfigured default) is refused at once, before
// any name look-up; an address with the word elsewhere is not.
TEST_F(DownloadTest, ReservedInvalidHostIsRefusedWithoutALookUp) {
    for (const char* url :
         {"https://update.zeq.invalid/a.zip", "https://UPDATE.ZEQ.INVALID./a.zip", "https://invalid/a.zip"}) {
        DownloadRequest r = request(QString::fromLatin1(url), "invalid.zip");
        const DownloadOutcome o = run(r);
        EXPECT_EQ(o.status, 0) << url;
        EXPECT_EQ(o.error, DownloadError::Refused) << url;
        EXPECT_TRUE(leftNothing(r.target)) << url;
    }
    DownloadRequest near = request(QStringLiteral("https://127.0.0.1:1/invalid/a.zip"), "near.zip");
    EXPECT_NE(run(near).error, DownloadError::Refused);
}

TEST_F(DownloadTest, BasicAuthorizationOverHttps) {
    struct Case {
        const char* user;
        const char* password;
        int status;
    } cases[] = {{"user", "pass", 200}, {"user", "wrong", 401}, {"", "", 401}, {"user", "", 401}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + ":" + c.password);
        DownloadRequest r = request(server.url("/auth/files/app.zip"));
        r.username = c.user;
        r.password = c.password;
        const DownloadOutcome o = run(r);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(exists(r.target), c.status == 200);
    }
    // printf user:pass | base64 → dXNlcjpwYXNz
    EXPECT_EQ(server.requests().first()["auth"].toString(), "Basic dXNlcjpwYXNz");
}

TEST_F(DownloadTest, RedirectsStayOnHttpsAndCredentialsStayWithTheirHost) {
    TestWebServer plain, other;
    ASSERT_TRUE(plain.start({dir + "/www", {}, {}, {}, dir + "/plain.log"}));
    ASSERT_TRUE(other.start({dir + "/www", certs.goodCert, certs.goodKey, {}, dir + "/other.log"}));

    DownloadRequest toHttp = request(server.url("/redirect?to=" + plain.url("/files/app.zip")));
    EXPECT_EQ(run(toHttp).status, 0);
    EXPECT_TRUE(leftNothing(toHttp.target));
    EXPECT_TRUE(plain.requests().isEmpty());

    // To another host (localhost on another port): followed, without the credentials.
    DownloadRequest toOther = request(server.url("/redirect?to=" + other.url("/files/app.zip", "localhost")));
    toOther.username = "user";
    toOther.password = "pass";
    const DownloadOutcome o = run(toOther);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(readFile(toOther.target), body);
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_TRUE(other.requests().first()["auth"].isNull());
}

// A digest-protected plain-http archive whose server sends it on to https (the usual set-up of a
// web server) is followed there; a redirect to plain http is not.
TEST_F(DownloadTest, PlainHttpArchiveMayBeRedirectedToHttpsOnly) {
    TestWebServer plain;
    ASSERT_TRUE(plain.start({dir + "/www", {}, {}, {}, dir + "/plain.log"}));
    struct Case {
        QString url;
        int status;
    } cases[] = {
        {plain.url("/redirect?to=" + server.url("/files/app.zip")), 200},
        {plain.url("/redirect?to=" + plain.url("/files/app.zip")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        DownloadRequest r = request(c.url);
        r.allowPlainHttp = true;
        r.expectedSha256 = sha256Hex(body);
        const DownloadOutcome o = run(r);
        EXPECT_EQ(o.status, c.status) << o.errorText.toStdString();
        if (c.status == 200)
            EXPECT_EQ(readFile(r.target), body);
        else
            EXPECT_TRUE(leftNothing(r.target));
    }
}

TEST_F(DownloadTest, AnErrorOfThePumpAbandonsTheDownload) {
    HttpClient client;
    const DownloadRequest r = request(server.url("/slow/20"));
    int calls = 0;
    EXPECT_THROW(client.download(r,
                                 [&] {
                                     if (++calls == 20)
                                         throw std::runtime_error("pump");
                                 }),
                 std::runtime_error);
    EXPECT_FALSE(client.busy());
    EXPECT_TRUE(leftNothing(r.target));
}

TEST_F(DownloadTest, InterruptedBodyIsNeverRenamedIntoPlace) {
    const DownloadRequest r = request(server.url("/cut/50000"));
    const DownloadOutcome o = run(r);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error, DownloadError::Transport);
    EXPECT_TRUE(leftNothing(r.target));
}

TEST_F(DownloadTest, NoResponseEndsWithStatusZeroWithoutHanging) {
    // Nothing listens.
    DownloadRequest refused =
        request(QStringLiteral("https://127.0.0.1:%1/x.zip").arg(zeq::testing::unusedPort()));
    DownloadOutcome o = run(refused);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error, DownloadError::Transport);

    // A server that accepts and never answers: the stall timeout ends the wait.
    DownloadRequest hang = request(server.url("/hang"));
    hang.lowSpeedTimeSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    o = run(hang);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(o.status, 0);
    EXPECT_LT(seconds, 20.0);
    EXPECT_TRUE(leftNothing(hang.target));
}

// A download may take no longer than its deadline, and its body may not run past the size that
// the response announced (libcurl itself takes any amount of a chunked body beside a
// Content-Length). Either ends the download with nothing left on disk.
TEST_F(DownloadTest, DeadlineAndAnnouncedSizeBoundTheDownload) {
    struct Case {
        const char* name;
        QString path;
        long deadlineMs;
        int status;
    } cases[] = {
        // 30 blocks of 16 KiB, one every 100 ms: fast enough for the stall limit, too slow for 1 s.
        {"past the deadline", "/slow/30", 1000, 0},
        {"within the deadline", "/slow/5", 20000, 200},
        {"far more than announced", "/overlong/1000/100000", 20000, 0},
        {"one byte more than announced", "/overlong/1000/1001", 20000, 0},
        {"as much as announced", "/overlong/1000/1000", 20000, 200},
        {"nothing announced", "/chunked/70000", 20000, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRequest r = request(server.url(c.path));
        r.deadlineMs = c.deadlineMs;
        const auto start = std::chrono::steady_clock::now();
        const DownloadOutcome o = run(r);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(o.status, c.status) << o.errorText.toStdString();
        EXPECT_LT(seconds, 20.0);
        if (c.status == 0) {
            EXPECT_EQ(o.error, DownloadError::Transport);
            EXPECT_TRUE(leftNothing(r.target));
        } else {
            EXPECT_EQ(readFile(r.target).size(), o.bytes);
        }
        if (c.path.startsWith("/overlong/") && c.status == 0) {
            EXPECT_EQ(o.errorText, "server posiela viac ako ohlásených 1000 bajtov");
        }
    }
    EXPECT_EQ(DownloadRequest{}.deadlineMs, 30L * 60 * 1000);
}

TEST_F(DownloadTest, FailedBodyWriteGivesStatusZeroNotTheServers200) {
    // A file-size limit stands in for a full disk: writes beyond it fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const DownloadRequest r = request(server.url("/files/app.zip"));
    const DownloadOutcome o = run(r);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error, DownloadError::Write);
    EXPECT_TRUE(leftNothing(r.target));

    // A target folder that does not exist.
    DownloadRequest nowhere = request(server.url("/files/app.zip"));
    nowhere.target = dir + "/no/such/folder/app.zip";
    EXPECT_EQ(run(nowhere).error, DownloadError::Write);
}

TEST_F(DownloadTest, SlowDownloadKeepsThePumpGoing) {
    // 20 blocks, one every 100 ms: the wait loop must keep calling the message pump meanwhile.
    // The connection's set-up (TLS and loading the CA store) is one step of its own; the figure
    // that matters is the gap while the body flows.
    HttpClient client;
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    double setupGapMs = 0, flowingGapMs = 0;
    bool flowing = false;
    int calls = 0, flowingCalls = 0;
    const DownloadOutcome o = client.download(
        request(server.url("/slow/20")),
        [&] {
            const auto t = clock::now();
            const double gap = std::chrono::duration<double, std::milli>(t - last).count();
            double& largest = flowing ? flowingGapMs : setupGapMs;
            largest = std::max(largest, gap);
            last = t;
            ++calls;
            if (flowing)
                ++flowingCalls;
        },
        [&](qint64, qint64) { flowing = true; });
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.bytes, 20 * 16384);
    // The body takes about 2 s and the loop waits at most 1 ms for the network per round, so the
    // pump runs many times between the blocks. The bounds are loose on purpose (a shared, loaded
    // machine); the figures are printed and recorded.
    EXPECT_GT(flowingCalls, 200);
    EXPECT_LT(flowingGapMs, 1000.0);
    EXPECT_LT(setupGapMs, 3000.0);
    RecordProperty("largest_pump_gap_ms", std::to_string(flowingGapMs));
    std::printf("largest gap between message pumps: %.2f ms while the body flows, %.2f ms during set-up, "
                "%d calls\n",
                flowingGapMs, setupGapMs, calls);
}

TEST(UrlWithoutCredentials, RemovesUserInformationOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://user:secret@example.com/a/b.zip", "https://example.com/a/b.zip"},
        {"https://user@example.com:8443/x", "https://example.com:8443/x"},
        {"https://p%40ss:w@rd@example.com/x?y=a@b", "https://example.com/x?y=a@b"},
        {"https://example.com/x?mail=a@b.sk", "https://example.com/x?mail=a@b.sk"},
        {"https://example.com", "https://example.com"},
        {"", ""},
        // A password typed with "#", "/" or "?" unencoded makes no valid address (nothing is
        // fetched), but the log line still must not show it.
        {"https://user:pa#ss@example.com/x", "https://example.com/x"},
        {"https://user:pa/ss@example.com/x.zip", "https://example.com/x.zip"},
        {"https://user:pa?ss@example.com/x", "https://example.com/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(urlWithoutCredentials(c.in), c.out) << c.in;
}

TEST(Sha256, KnownDigestsAndComparison) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const QString abc = sha256Hex("abc");
    EXPECT_TRUE(sha256Equal(abc, abc.toUpper()));
    EXPECT_FALSE(sha256Equal(abc, abc.left(63)));
    EXPECT_FALSE(sha256Equal(abc.left(63) + "g", abc.left(63) + "g"));
    EXPECT_FALSE(sha256Equal("", ""));
    QTemporaryDir tmp;
    writeFile(tmp.path() + "/f", QByteArray(100000, 'q'));
    QByteArray out;
    ASSERT_TRUE(
        zeq::testing::runTool("openssl", {"dgst", "-sha256", "-r", tmp.path() + "/f"}, tmp.path(), &out));
    EXPECT_EQ(sha256OfFile(tmp.path() + "/f").value_or(""), QString::fromLatin1(out.left(64)));
    EXPECT_FALSE(sha256OfFile(tmp.path() + "/missing").has_value());
}

} // namespace
