// Output files: temporaries created only where no file or link stands, never through a planted link;
// the commit that puts a set in place with the old files kept as second links, its roll-back, its
// journal and the lock of the output name.
#include "giskit/gis_file_commit.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FileCommit, ExclusiveOpenNeverFollowsOrTruncatesWhatStandsThere) {
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString link = dir.filePath(QStringLiteral("out~tmp"));
    const QString dangling = dir.filePath(QStringLiteral("dangling~tmp"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    for (const QString& taken : {link, dangling, victim}) {
        SCOPED_TRACE(taken.toStdString());
        errno = 0;
        EXPECT_EQ(GisOpenExclusive(taken), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere"))));

    const QString fresh = dir.filePath(QStringLiteral("fresh~tmp"));
    const int fd = GisOpenExclusive(fresh);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(QFile::exists(fresh));
}

TEST(FileCommit, FreeTemporaryNameStepsPastFilesAndLinks) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("out~tmp"));
    EXPECT_EQ(GisFreeTemporaryName(base), base);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(base).constData()), 0);
    EXPECT_EQ(GisFreeTemporaryName(base), base + QStringLiteral("1"));
    for (const char* taken : {".shp", "1.dbf"}) {
        QFile f(base + QLatin1String(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A set of files takes a name that none of its members has.
    EXPECT_EQ(GisFreeTemporaryName(base, {QStringLiteral(".shp"), QStringLiteral(".dbf")}),
              base + QStringLiteral("2"));
}

// ---- the commit: backups as second links, one rename per name, the roll-back, the lock ------------

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

ino_t inode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Three targets with old files and their complete temporaries.
struct Set {
    QTemporaryDir dir;
    std::vector<TGIS_FileReplace> files;
    Set() {
        for (const char* name : {"a.shp", "a.shx", "a.dbf"}) {
            const QString target = dir.filePath(QLatin1String(name));
            const QString tmp = dir.filePath(QStringLiteral("a~tmp.") + QLatin1String(name).mid(2));
            put(target, QByteArray("old ") + name);
            put(tmp, QByteArray("new ") + name);
            files.push_back(TGIS_FileReplace{tmp, target});
        }
    }
    QString primary() const { return files.front().target; }
};

struct HookReset {
    ~HookReset() { GisSetCommitHook(nullptr); }
};

} // namespace

// At every step of the commit each name holds its old file or its new one, never nothing; the
// backups are the old files themselves (a second link), so no byte of them is copied.
TEST(FileCommit, EveryNameHoldsAFileAtEveryStep) {
    Set s;
    std::vector<ino_t> oldInodes;
    for (const TGIS_FileReplace& f : s.files)
        oldInodes.push_back(inode(f.target));
    QStringList seen;
    HookReset reset;
    GisSetCommitHook([&](const char* step, const QString& path) {
        seen << QLatin1String(step) + QLatin1Char(' ') + QFileInfo(path).fileName();
        for (const TGIS_FileReplace& f : s.files) {
            const QByteArray now = contents(f.target);
            const QByteArray name = QFileInfo(f.target).fileName().toLatin1();
            EXPECT_TRUE(now == "old " + name || now == "new " + name) << step << " " << name.constData();
        }
    });
    {
        TGIS_OutputLock lock(s.primary());
        GisReplaceFiles(s.files, lock);
    }
    EXPECT_EQ(seen, QStringList({"journal a.shp", "backup a.shp", "backup a.shx", "backup a.dbf",
                                 "renamed a.shp", "renamed a.shx", "renamed a.dbf"}));
    for (size_t i = 0; i < s.files.size(); ++i) {
        const QString backup = GetBackupName(s.files[i].target);
        EXPECT_EQ(inode(backup), oldInodes[i]) << backup.toStdString();
        EXPECT_EQ(contents(s.files[i].target), "new " + QFileInfo(s.files[i].target).fileName().toLatin1());
        EXPECT_FALSE(QFile::exists(s.files[i].temporary));
    }
    EXPECT_FALSE(QFile::exists(s.primary() + QStringLiteral("~lock")));
}

// A rename that fails half-way puts every replaced target's old file back under its name.
TEST(FileCommit, AFailedRenamePutsEveryBackupBack) {
    Set s;
    HookReset reset;
    GisSetCommitHook([&](const char* step, const QString& path) {
        if (QByteArray(step) == "renamed" && path == s.files[1].target)
            QFile::remove(s.files[2].temporary); // the third rename fails
    });
    TGIS_OutputLock lock(s.primary());
    try {
        GisReplaceFiles(s.files, lock);
        ADD_FAILURE() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_TRUE(e.text().contains(s.files[2].target)) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("No such file"))) << e.text().toStdString();
    }
    for (const TGIS_FileReplace& f : s.files) {
        SCOPED_TRACE(f.target.toStdString());
        EXPECT_EQ(contents(f.target), "old " + QFileInfo(f.target).fileName().toLatin1());
        EXPECT_FALSE(QFile::exists(f.temporary));
    }
}

// A file of the old set that the new set lacks goes to its backup: it would describe the new files.
TEST(FileCommit, AFileTheNewSetLacksGoesToItsBackup) {
    Set s;
    const QString cpg = s.dir.filePath(QStringLiteral("a.cpg"));
    put(cpg, "1250");
    {
        TGIS_OutputLock lock(s.primary());
        GisReplaceFiles(s.files, lock, {cpg, s.dir.filePath(QStringLiteral("a.prj"))});
    }
    EXPECT_FALSE(QFile::exists(cpg));
    EXPECT_EQ(contents(GetBackupName(cpg)), "1250");
    EXPECT_FALSE(QFile::exists(GetBackupName(s.dir.filePath(QStringLiteral("a.prj")))));
}

// One writer per output name: a second lock refuses at once and names the output; the lock file
// goes with the lock, and the name can be locked again.
TEST(FileCommit, ASecondLockOnOneNameIsRefused) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.shp"));
    {
        TGIS_OutputLock first(out);
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("~lock")));
        try {
            TGIS_OutputLock second(out);
            ADD_FAILURE() << "the second lock was granted";
        } catch (const EGIS_Exception& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("chyba zápisu súboru ") + out))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("another program is writing this output now")))
                << e.text().toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("~lock")));
    EXPECT_NO_THROW(TGIS_OutputLock again(out));
}

// A lock file is trusted only as a plain file of ours with one name: a planted link or a second
// name is refused, and the file it leads to is not touched.
TEST(FileCommit, APlantedLockFileIsRefused) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.kml"));
    const QString lockName = out + QStringLiteral("~lock");
    const QString victim = dir.filePath(QStringLiteral("victim"));
    put(victim, "keep");
    struct Case {
        const char* name;
        bool symlink;
    } cases[] = {{"symlink", true}, {"second name", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lockName);
        if (c.symlink)
            ASSERT_TRUE(QFile::link(victim, lockName));
        else
            ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(lockName).constData()),
                      0);
        EXPECT_THROW(TGIS_OutputLock lock(out), EGIS_Exception);
        EXPECT_EQ(contents(victim), "keep");
        EXPECT_TRUE(QFileInfo::exists(lockName) || QFileInfo(lockName).isSymLink());
    }
}

namespace {

// Commits the set in a child that SIGKILL ends at the given step of the given path.
void commitKilledAt(const Set& s, const char* killStep, const QString& killPath) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GisSetCommitHook([&](const char* step, const QString& path) {
            if (QByteArray(step) == killStep && path == killPath)
                ::kill(::getpid(), SIGKILL);
        });
        TGIS_OutputLock lock(s.primary());
        GisReplaceFiles(s.files, lock);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The next holder of the lock completes the commit: every new file under its name, every old one
// under its backup, no temporary left.
void expectNextLockCompletes(const Set& s) {
    { TGIS_OutputLock next(s.primary()); }
    for (const TGIS_FileReplace& f : s.files) {
        SCOPED_TRACE(f.target.toStdString());
        const QByteArray name = QFileInfo(f.target).fileName().toLatin1();
        EXPECT_EQ(contents(f.target), "new " + name);
        EXPECT_EQ(contents(GetBackupName(f.target)), "old " + name);
        EXPECT_FALSE(QFile::exists(f.temporary));
    }
}

} // namespace

// A journal that a killed commit left is completed by the next holder of the lock: the temporaries
// still there take their names, each old file keeping its backup.
TEST(FileCommit, TheNextLockCompletesAKilledCommit) {
    Set s;
    ASSERT_NO_FATAL_FAILURE(commitKilledAt(s, "renamed", s.files[0].target));
    EXPECT_EQ(contents(s.files[0].target), "new a.shp");
    EXPECT_EQ(contents(s.files[1].target), "old a.shx"); // the mixed set the kill left
    expectNextLockCompletes(s);
}

// A kill right after the journal is saved, before any old file has its backup: the next lock gives
// each old file its backup before the new one takes the name, so the old set is not lost.
TEST(FileCommit, AKillBeforeTheBackupsStillKeepsTheOldSet) {
    Set s;
    ASSERT_NO_FATAL_FAILURE(commitKilledAt(s, "journal", s.primary()));
    for (const TGIS_FileReplace& f : s.files) {
        SCOPED_TRACE(f.target.toStdString());
        EXPECT_EQ(contents(f.target), "old " + QFileInfo(f.target).fileName().toLatin1());
        EXPECT_FALSE(QFile::exists(GetBackupName(f.target))); // the kill came before every backup
        EXPECT_TRUE(QFile::exists(f.temporary));
    }
    expectNextLockCompletes(s);
}

// An output that is not a regular file is refused by its kind, without being opened.
TEST(FileCommit, SpecialOutputsAreRefusedByTheirKind) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("out.kml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath(QStringLiteral("out.dxf"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(socketPath).constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const struct {
        QString path;
        const char* text;
    } cases[] = {{fifo, "not a regular file but a FIFO; nothing written"},
                 {socketPath, "not a regular file but a socket"},
                 {QStringLiteral("/dev/null"), "not a regular file but a character device"},
                 {dir.path(), "Is a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            GisRefuseSpecialOutput(c.path);
            ADD_FAILURE() << "not refused";
        } catch (const EGIS_Exception& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("chyba zápisu súboru ") + c.path))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QLatin1String(c.text))) << e.text().toStdString();
        }
    }
    ::close(sock);
    EXPECT_NO_THROW(GisRefuseSpecialOutput(dir.filePath(QStringLiteral("new.kml"))));
    put(dir.filePath(QStringLiteral("old.kml")), "old");
    EXPECT_NO_THROW(GisRefuseSpecialOutput(dir.filePath(QStringLiteral("old.kml"))));
}

// Where a hard link is refused (here by the kernel's protected hard links: a file of another user
// that we may read but not write), the backup is a complete copy of the old file and the new one
// still takes the name in one rename.
TEST(FileCommit, WhereLinksAreRefusedTheBackupIsACopy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    QFile protectedLinks(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
    if (!protectedLinks.open(QIODevice::ReadOnly) || protectedLinks.readAll().trimmed() != "1")
        GTEST_SKIP() << "protected hard links are off";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString target = folder + QStringLiteral("/out.kml");
    put(target, "old");
    // A mode that a new file would not get by the umask: the backup must keep it.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0604), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(target + "x").constData()) == 0)
            ::_exit(3); // links are not refused here after all
        const QString tmp = target + QStringLiteral("~tmp");
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly) || f.write("new") != 3)
            ::_exit(4);
        f.close();
        try {
            TGIS_OutputLock lock(target);
            GisReplaceFiles({TGIS_FileReplace{tmp, target}}, lock);
        } catch (...) {
            ::_exit(5);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the kernel let the link through";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(contents(GetBackupName(target)), "old");
    struct stat backup {};
    ASSERT_EQ(::stat(QFile::encodeName(GetBackupName(target)).constData(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 07777, 0604u) << "the copy keeps the old file's mode, for a roll-back";
    const QStringList left = QDir(folder).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList({"out.kml", "out.~kml"}));
}
