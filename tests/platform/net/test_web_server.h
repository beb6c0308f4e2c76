#pragma once
// Test helpers for downloads: certificates made by `openssl` in a temporary folder, and the test
// web server (https_server.py) started on 127.0.0.1 on a free port and stopped by its own pid.
// Shared by the platform/net and the updater tests.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zeq::testing {

inline bool runTool(const QString& program, const QStringList& args, const QString& dir,
                    QByteArray* out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A test CA and server certificates signed by it (EC P-256, valid two days).
struct TestCertificates {
    QString dir;
    QString caFile;                      // the trusted test CA
    QString goodCert, goodKey;           // for 127.0.0.1 and localhost
    QString wrongHostCert, wrongHostKey; // signed by the CA, for wrong.invalid only
    QString untrustedCert, untrustedKey; // for 127.0.0.1, signed by another CA
    QString expiredCert, expiredKey;     // for 127.0.0.1, signed by the CA, expired yesterday

    bool make(const QString& folder) {
        dir = folder;
        return makeCa("ca", "zeq test CA") && makeCa("otherca", "zeq other CA") &&
               makeServer("good", "ca", "IP:127.0.0.1,DNS:localhost") &&
               makeServer("wrong", "ca", "DNS:wrong.invalid") &&
               makeServer("untrusted", "otherca", "IP:127.0.0.1,DNS:localhost") &&
               makeServer("expired", "ca", "IP:127.0.0.1,DNS:localhost", "-1") && fill();
    }

private:
    bool fill() {
        caFile = dir + "/ca.crt";
        goodCert = dir + "/good.crt";
        goodKey = dir + "/good.key";
        wrongHostCert = dir + "/wrong.crt";
        wrongHostKey = dir + "/wrong.key";
        untrustedCert = dir + "/untrusted.crt";
        untrustedKey = dir + "/untrusted.key";
        expiredCert = dir + "/expired.crt";
        expiredKey = dir + "/expired.key";
        return true;
    }
    bool makeCa(const QString& name, const QString& cn) {
        return runTool("openssl",
                       {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-days", "2", "-subj", "/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE",
                        "-addext", "keyUsage=critical,keyCertSign", "-keyout", name + ".key", "-out",
                        name + ".crt"},
                       dir);
    }
    bool makeServer(const QString& name, const QString& ca, const QString& san, const QString& days = "2") {
        writeFile(dir + "/" + name + ".ext",
                  ("subjectAltName=" + san + "\nextendedKeyUsage=serverAuth\n").toUtf8());
        return runTool("openssl",
                       {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                        "/CN=zeq test server", "-keyout", name + ".key", "-out", name + ".csr"},
                       dir) &&
               runTool("openssl",
                       {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                        "-CAcreateserial", "-days", days, "-extfile", name + ".ext", "-out", name + ".crt"},
                       dir);
    }
};

// One running test web server.
class TestWebServer {
public:
    struct Options {
        QString root;      // folder served under /files/
        QString cert, key; // empty: plain http
        QString auth;      // "user:password" required under /auth/
        QString log;       // request log (one JSON line each)
    };

    ~TestWebServer() { stop(); }

    bool start(const Options& o) {
        options_ = o;
        QStringList args{QStringLiteral(ZEQ_SOURCE_DIR "/tests/platform/net/https_server.py"), "--root",
                         o.root};
        if (!o.cert.isEmpty())
            args << "--cert" << o.cert << "--key" << o.key;
        if (!o.auth.isEmpty())
            args << "--auth" << o.auth;
        if (!o.log.isEmpty())
            args << "--log" << o.log;
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start("/usr/bin/python3", args);
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!process_.waitForReadyRead(10000))
                return false;
            line += process_.readAllStandardOutput();
        }
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 2 || parts[0] != "PORT")
            return false;
        port_ = parts[1].toInt();
        return port_ > 0;
    }

    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill(); // our own child, by its pid
            process_.waitForFinished(10000);
        }
    }

    int port() const { return port_; }
    QString url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const {
        const QString scheme = options_.cert.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
        return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(port_).arg(path);
    }

    // The logged requests: path and Authorization header (null when none came).
    QList<QJsonObject> requests() const {
        QList<QJsonObject> out;
        for (const QByteArray& l : readFile(options_.log).split('\n'))
            if (!l.trimmed().isEmpty())
                out << QJsonDocument::fromJson(l).object();
        return out;
    }

private:
    Options options_;
    QProcess process_;
    int port_ = 0;
};

// Keeps proxies of the environment away from downloads to 127.0.0.1.
inline void clearProxyEnvironment() {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
}

// A free TCP port on 127.0.0.1 with nothing listening on it (bound once and released).
inline int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

} // namespace zeq::testing
