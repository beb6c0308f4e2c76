#include "giskit/gis_file_commit.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TGIS_CommitHook& commitHook() {
    static TGIS_CommitHook hook;
    return hook;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool nameTaken(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 || errno != ENOENT;
}

bool renameFile(const QString& from, const QString& to, int& err) {
    if (std::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    err = errno;
    return false;
}

// File systems without hard links (FAT, some network and FUSE file systems) say so with one of these.
bool linksRefused(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EMLINK;
}

bool copyInto(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return ::fsync(to) == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                return false;
            }
            done += w;
        }
    }
}

// The backup of target as a copy, complete under a temporary name before it takes the backup name.
bool copyBackup(const QString& target, const QString& backup, int& err) {
    const int in = ::open(native(target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        err = errno;
        return false;
    }
    const QString tmp = GisFreeTemporaryName(GetTemporaryName(backup));
    const int out = GisOpenExclusive(tmp);
    // The backup may be put back over the target: it keeps the old file's mode.
    struct stat st {};
    bool ok =
        out >= 0 && ::fstat(in, &st) == 0 && ::fchmod(out, st.st_mode & 07777) == 0 && copyInto(in, out);
    err = ok ? 0 : errno;
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && renameFile(tmp, backup, err))
        return true;
    ::unlink(native(tmp).constData());
    return false;
}

// The old file gets its backup name as a second link; the backup name itself is replaced in one
// step (the older backup stays until then).
bool makeBackup(const QString& target, int& err) {
    const QString backup = GetBackupName(target);
    const QString tmp = GisFreeTemporaryName(GetTemporaryName(backup));
    if (::link(native(target).constData(), native(tmp).constData()) != 0) {
        err = errno;
        return linksRefused(err) && copyBackup(target, backup, err);
    }
    const bool renamed = renameFile(tmp, backup, err);
    // A rename between two links of one file does nothing (the backup already was this file): the
    // second link goes.
    ::unlink(native(tmp).constData());
    return renamed;
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

bool sameFolder(const QString& a, const QString& b) {
    return QFileInfo(a).absolutePath() == QFileInfo(b).absolutePath();
}

// The temporaries created under output locks, in fixed slots that a signal handler can walk.
constexpr int kTemporarySlots = 64;
char temporaryPaths[kTemporarySlots][PATH_MAX];
std::atomic<bool> temporaryUsed[kTemporarySlots];
std::atomic<int> locksHeld{0};

void rememberTemporary(const QByteArray& path) {
    if (locksHeld.load() == 0 || path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kTemporarySlots; ++i) {
        if (temporaryUsed[i].load())
            continue;
        std::memcpy(temporaryPaths[i], path.constData(), size_t(path.size()) + 1);
        temporaryUsed[i].store(true);
        return;
    }
}

void forgetTemporaries() {
    for (std::atomic<bool>& used : temporaryUsed)
        used.store(false);
}

const QByteArray kJournalHead = "zeq-commit 1\n";
const QByteArray kJournalEnd = "end\n";

} // namespace

void GisRaiseFileWrite(const QString& path, int err) {
    if (err == 0)
        err = EIO;
    throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, path, err, QString::fromLocal8Bit(std::strerror(err)));
}

int GisOpenExclusive(const QString& path, bool readWrite) {
    const QByteArray name = native(path);
    const int fd = ::open(name.constData(),
                          (readWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
        rememberTemporary(name);
    return fd;
}

void GisRemoveTemporariesNow() {
    for (int i = 0; i < kTemporarySlots; ++i)
        if (temporaryUsed[i].load())
            ::unlink(temporaryPaths[i]);
}

QString GisFreeTemporaryName(const QString& base, const std::vector<QString>& suffixes) {
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base : base + QString::number(n);
        bool taken = false;
        for (const QString& s : suffixes)
            taken = taken || nameTaken(candidate + s);
        if (!taken || n >= 10000)
            return candidate;
    }
}

int GisCreateTemporary(const QString& path, QString& name) {
    const QString base = GetTemporaryName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = GisFreeTemporaryName(base);
        const int fd = GisOpenExclusive(name);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            GisRaiseFileWrite(name, errno);
        // Another writer took the name between the look and the open: the next one.
    }
    GisRaiseFileWrite(base, EEXIST);
}

void GisRefuseSpecialOutput(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    if (S_ISDIR(st.st_mode))
        GisRaiseFileWrite(path, EISDIR);
    const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "no regular file";
    throw EGIS_Exception(
        GIS_RS_ERR_FILEWRITE, path, ENXIO,
        QStringLiteral("not a regular file but %1; nothing written").arg(QLatin1String(kind)));
}

// ---- the output lock ---------------------------------------------------------------------------------

TGIS_OutputLock::TGIS_OutputLock(const QString& path)
    : path_(path), lockPath_(path + QStringLiteral("~lock")) {
    const QByteArray name = native(lockPath_);
    for (int attempt = 0;; ++attempt) {
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == ELOOP)
            throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, path_, ELOOP,
                                 QStringLiteral("the lock file %1 is a symbolic link").arg(lockPath_));
        if (fd < 0)
            GisRaiseFileWrite(lockPath_, errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
            ::close(fd);
            throw EGIS_Exception(
                GIS_RS_ERR_FILEWRITE, path_, EPERM,
                QStringLiteral("the lock file %1 is not a plain file of this user with one name")
                    .arg(lockPath_));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                throw EGIS_Exception(
                    GIS_RS_ERR_FILEWRITE, path_, EBUSY,
                    QStringLiteral("another program is writing this output now (lock file %1)")
                        .arg(lockPath_));
            GisRaiseFileWrite(lockPath_, err);
        }
        // The last holder removes the lock file before it lets go: a lock on a removed file is none.
        struct stat now {};
        if (::stat(name.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fd_ = fd;
            ++locksHeld;
            break;
        }
        ::close(fd);
        if (attempt >= 100)
            GisRaiseFileWrite(lockPath_, EBUSY);
    }
    // A journal is acted on only where no other account can have put it.
    struct stat dir {};
    const QByteArray folder = native(QFileInfo(lockPath_).absolutePath());
    trustedFolder_ = ::stat(folder.constData(), &dir) == 0 &&
                     (dir.st_uid == ::geteuid() || dir.st_uid == 0) &&
                     ((dir.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (dir.st_mode & S_ISVTX) != 0);
    recover();
}

TGIS_OutputLock::~TGIS_OutputLock() {
    if (fd_ < 0)
        return;
    ::unlink(native(lockPath_).constData());
    ::close(fd_);
    // The export is over: its temporaries are in place or gone.
    if (--locksHeld == 0)
        forgetTemporaries();
}

void TGIS_OutputLock::writeJournal(const QByteArray& text) {
    if (::ftruncate(fd_, 0) != 0)
        GisRaiseFileWrite(lockPath_, errno);
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::pwrite(fd_, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            GisRaiseFileWrite(lockPath_, n < 0 ? errno : ENOSPC);
        done += n;
    }
    if (::fsync(fd_) != 0)
        GisRaiseFileWrite(lockPath_, errno);
}

void TGIS_OutputLock::clearJournal() {
    if (::ftruncate(fd_, 0) == 0)
        ::fsync(fd_);
}

// A journal left by an export that died while it put its files in place: the temporaries that are
// still there are complete (the journal is written after them), so the commit is finished.
void TGIS_OutputLock::recover() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size == 0 || st.st_size > 65536)
        return;
    QByteArray text(qsizetype(st.st_size), '\0');
    if (::pread(fd_, text.data(), size_t(text.size()), 0) != ssize_t(text.size()) ||
        !text.startsWith(kJournalHead) || !text.endsWith(kJournalEnd) || !trustedFolder_) {
        clearJournal();
        return;
    }
    const QString folder = QFileInfo(lockPath_).absolutePath() + QLatin1Char('/');
    const QList<QByteArray> lines = text.mid(kJournalHead.size()).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split('\t');
        bool plain = true;
        for (qsizetype i = 1; i < f.size(); ++i)
            plain = plain && !f[i].isEmpty() && !f[i].contains('/') && f[i] != "." && f[i] != "..";
        if (!plain)
            continue;
        int err = 0;
        if (f.size() == 3 && f[0] == "R") {
            const QString temporary = folder + QFile::decodeName(f[1]);
            const QString target = folder + QFile::decodeName(f[2]);
            struct stat t {};
            if (::lstat(native(temporary).constData(), &t) != 0 || !S_ISREG(t.st_mode) ||
                t.st_uid != ::geteuid())
                continue;
            if (nameTaken(target) && !makeBackup(target, err))
                continue;
            renameFile(temporary, target, err);
        } else if (f.size() == 2 && f[0] == "D") {
            const QString target = folder + QFile::decodeName(f[1]);
            if (nameTaken(target))
                renameFile(target, GetBackupName(target), err);
        }
    }
    clearJournal();
}

// ---- the commit ----------------------------------------------------------------------------------------

void GisReplaceFiles(const std::vector<TGIS_FileReplace>& files, TGIS_OutputLock& lock,
                     const std::vector<QString>& dropped) {
    std::vector<bool> hadOld(files.size(), false);
    size_t placed = 0;
    std::vector<const QString*> moved;
    const auto rollBack = [&](const QString& path, int err) {
        // The replaced targets get their old files back from the backups (one rename each); a
        // target that had no old file goes.
        int ignored = 0;
        for (size_t i = 0; i < placed; ++i) {
            if (hadOld[i])
                renameFile(GetBackupName(files[i].target), files[i].target, ignored);
            else
                QFile::remove(files[i].target);
        }
        for (const QString* d : moved)
            renameFile(GetBackupName(*d), *d, ignored);
        for (const TGIS_FileReplace& f : files)
            QFile::remove(f.temporary);
        lock.clearJournal();
        GisRaiseFileWrite(path, err);
    };
    try {
        for (const TGIS_FileReplace& f : files)
            GisRefuseSpecialOutput(f.target);
        for (const QString& d : dropped)
            GisRefuseSpecialOutput(d);
    } catch (...) {
        for (const TGIS_FileReplace& f : files)
            QFile::remove(f.temporary);
        throw;
    }

    QByteArray journal = kJournalHead;
    bool journaled = true;
    for (const TGIS_FileReplace& f : files) {
        journaled =
            journaled && sameFolder(f.temporary, lock.lockPath()) && sameFolder(f.target, lock.lockPath());
        journal += "R\t" + native(fileName(f.temporary)) + '\t' + native(fileName(f.target)) + '\n';
    }
    for (const QString& d : dropped) {
        journaled = journaled && sameFolder(d, lock.lockPath());
        journal += "D\t" + native(fileName(d)) + '\n';
    }
    journal += kJournalEnd;
    if (journaled) {
        try {
            lock.writeJournal(journal);
        } catch (...) {
            for (const TGIS_FileReplace& f : files)
                QFile::remove(f.temporary);
            throw;
        }
        // From here on the journal completes the commit should the process end: its temporaries stay.
        forgetTemporaries();
        GisCommitStep("journal", lock.path());
    }

    // Every old file gets its backup link first, so that the old set stands whole under the backup
    // names before the first new file comes.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!nameTaken(files[i].target))
            continue;
        int err = 0;
        if (!makeBackup(files[i].target, err))
            rollBack(files[i].target, err);
        hadOld[i] = true;
        GisCommitStep("backup", files[i].target);
    }
    for (const TGIS_FileReplace& f : files) {
        int err = 0;
        if (!renameFile(f.temporary, f.target, err))
            rollBack(f.target, err);
        ++placed;
        GisCommitStep("renamed", f.target);
    }
    for (const QString& d : dropped) {
        if (!nameTaken(d))
            continue;
        int err = 0;
        if (!renameFile(d, GetBackupName(d), err))
            rollBack(d, err);
        moved.push_back(&d);
    }
    lock.clearJournal();
}

void GisSetCommitHook(TGIS_CommitHook hook) {
    commitHook() = std::move(hook);
}

void GisCommitStep(const char* step, const QString& path) {
    if (commitHook())
        commitHook()(step, path);
}
