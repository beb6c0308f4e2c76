#pragma once
// Shared pieces of the updater tests: a component that exposes its protected steps, a scratch
// installation and temporary folder, and program files carrying a version note.
#include "tests/platform/net/test_web_server.h"
#include "updater/app_update.h"
#include "updater/update_module.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeq::testing {

class TestableUpdate : public updater::TAppUpdate {
public:
    using TCustomAppUpdate::ChecksumDifferent;
    using TCustomAppUpdate::DoUpdateLog;
    using TCustomAppUpdate::DoVersionCheck;
    using TCustomAppUpdate::ExpandPath;
    using TCustomAppUpdate::FileSizeDifferent;
    using TCustomAppUpdate::FileVersionDifferent;
    using TCustomAppUpdate::GetFileCount;
    using TCustomAppUpdate::isOutOfDate;
    using TCustomAppUpdate::logFilePath;
    using TCustomAppUpdate::ProcessFileList;
    using TCustomAppUpdate::URLGetFile;
    using TCustomAppUpdate::URLToFile;
    using TCustomAppUpdate::VersionDifferent;
    using updater::TAppUpdate::TAppUpdate;
    void setControlFile(const QString& path) { FControlFileName = path; }
    void setFileCount(int n) { FFileCount = n; }
};

// One archive entry for makeZip: name, contents, and optionally a Unix mode, the system it was
// made on (0 DOS, 3 Unix) or a symbolic link.
inline QJsonObject zipEntry(const QString& name, const QString& data, int mode = -1, int system = 3) {
    QJsonObject e{{"name", name}, {"data", data}, {"system", system}};
    if (mode >= 0)
        e["mode"] = mode;
    return e;
}
inline QJsonObject zipSymlink(const QString& name, const QString& target) {
    return QJsonObject{{"name", name}, {"data", target}, {"symlink", true}};
}

// An archive written by python's zipfile (tests/updater/make_zip.py).
inline void makeZip(const QString& path, const QJsonArray& entries) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString listing = path + ".json";
    writeFile(listing, QJsonDocument(entries).toJson());
    ASSERT_TRUE(runTool("/usr/bin/python3", {ZEQ_SOURCE_DIR "/tests/updater/make_zip.py", path, listing},
                        QFileInfo(path).absolutePath()));
    QFile::remove(listing);
}

// The files of an archive as `unzip -Z1` lists them (folder entries left out), sorted.
inline QStringList unzipList(const QString& zip) {
    QByteArray out;
    EXPECT_TRUE(runTool("unzip", {"-Z1", zip}, QFileInfo(zip).absolutePath(), &out));
    QStringList names;
    for (const QByteArray& l : out.split('\n'))
        if (!l.isEmpty() && !l.endsWith('/'))
            names << QString::fromUtf8(l);
    names.sort();
    return names;
}

// Every file (and link) below folder as `find` sees it, relative and sorted.
inline QStringList findFiles(const QString& folder) {
    QByteArray out;
    EXPECT_TRUE(runTool("find", {folder, "-not", "-type", "d", "-printf", "%P\\n"}, folder, &out));
    QStringList names;
    for (const QByteArray& l : out.split('\n'))
        if (!l.isEmpty())
            names << QString::fromUtf8(l);
    names.sort();
    return names;
}

// cmp's verdict: true when the two files are byte-identical.
inline bool sameBytes(const QString& a, const QString& b) {
    QProcess p;
    p.start("cmp", {"-s", a, b});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A note of our program files ("ZEQ", type 1) added with objcopy to a copy of /bin/true.
inline void makeVersionedFile(const QString& path, quint16 a, quint16 b, quint16 c, quint16 d) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray note;
    auto word = [&note](quint32 v) { note.append(reinterpret_cast<const char*>(&v), 4); };
    word(4);
    word(8);
    word(1);
    note.append("ZEQ\0", 4);
    word(quint32(a) << 16 | b);
    word(quint32(c) << 16 | d);
    const QString notePath = path + ".note";
    writeFile(notePath, note);
    QFile::remove(path);
    ASSERT_TRUE(runTool("objcopy", {"--add-section", ".note.zeq.version=" + notePath, "/bin/true", path},
                        QFileInfo(path).absolutePath()));
    QFile::remove(notePath);
}

// The id of a process that has ended (its leftovers are a dead process's).
inline pid_t deadPid() {
    const pid_t p = ::fork();
    if (p == 0)
        ::_exit(0);
    ::waitpid(p, nullptr, 0);
    return p;
}

// A program copy started as a user would, its temporary folder tmpdir: its exit code (-1 when it
// did not end normally within a minute) and, when asked, what it said on stderr.
inline int startProgramCopy(const QString& program, const QString& tmpdir, QString* said = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmpdir);
    p.setProcessEnvironment(env);
    p.start(program, {});
    const bool ended = p.waitForFinished(60000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    if (said)
        *said = QString::fromLocal8Bit(p.readAllStandardError());
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Sends this process's stderr to the file at path (made or emptied); for forked children.
inline void sendStderrTo(const QString& path) {
    const int out = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 2);
    ::close(out);
}

// The uid and gid of another account (nobody) that plants files in the tests.
constexpr uid_t kOtherUser = 65534;

// Runs fn in a forked child as kOtherUser (real, effective and saved ids); true when it ended
// normally with 0. Needs a test that runs as root.
template <class Fn> bool asOtherUser(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            ::_exit(2);
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A scratch world for one test: the temporary folder, an installation root with the program in
// <root>/APP/BIN/WIN64/, a fixed clock, and a counter of message-pump calls.
class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clearProxyEnvironment();
        ASSERT_TRUE(scratch.isValid());
        dir = scratch.path();
        temp = dir + "/tmp";
        QDir().mkpath(temp);
        programFile = dir + "/inst/z/APP/BIN/WIN64/zeq.vastor.dorvinka";
        makeVersionedFile(programFile, 1, 0, 0, 0);
        auto& m = updater::updaterModule();
        m.processMessages = [this] { ++pumps; };
        m.clock = [] { return QDateTime(QDate(2024, 1, 31), QTime(9, 8, 7)); };
        // Applies are recorded beside the installed program, not beside the test binary.
        m.applyRecordFolder = QFileInfo(programFile).path();
        update = std::make_unique<TestableUpdate>();
        update->setFolders({programFile, temp, dir + "/doc", dir + "/home"});
        update->setNewVersion("1.0.0.0");
    }
    void TearDown() override {
        update.reset();
        updater::moduleEnd();
    }

    QString logPath() const { return temp + "/appupdate.log"; }
    // The log's messages without their time stamps.
    QStringList logMessages() const {
        QStringList out;
        const QString text = QString::fromUtf8(readFile(logPath()));
        for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(": ");
            out << (at < 0 ? line : line.mid(at + 2));
        }
        return out;
    }
    void enableLog() { update->Logging().setEnabled(true); }
    // Certificates made in <dir>/certs and the HTTPS server over www on 127.0.0.1, whose CA the
    // component trusts.
    void serveHttps(TestCertificates& certs, TestWebServer& server, const QString& www,
                    const QString& auth = {}) {
        QDir().mkpath(dir + "/certs");
        ASSERT_TRUE(certs.make(dir + "/certs"));
        ASSERT_TRUE(server.start({www, certs.goodCert, certs.goodKey, auth, dir + "/server.log"}));
        update->setCAFile(certs.caFile);
    }
    // Writes a control file in the temporary folder and points the component at it.
    QString useControlFile(const QByteArray& text) {
        const QString path = temp + "/zeq.vastor.dorvinka.INF";
        writeFile(path, text);
        update->setControlFile(path);
        return path;
    }

    QTemporaryDir scratch;
    QString dir, temp, programFile;
    std::unique_ptr<TestableUpdate> update;
    int pumps = 0;
};

} // namespace zeq::testing
