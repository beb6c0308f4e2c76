/*
 * Writes and reads the journal of an unpack, and keeps a record of the applies under way. A
 * journal is plain text: a header, the log setting, the set-aside name, one line per folder and
 * one per step (folder, entry name, part file, backup), then "ready". Each field is
 * percent-encoded so that blanks and line breaks cannot split it, and parse also notes any
 * "commit", "done" and "rollback" lines. nameOutside and the trust checks decide whether a journal
 * or a record may be obeyed, while the record file holds one line per running apply with its pid:
 * recordApply adds it, forgetApply removes it, and recoverRecordedApplies restores the folders of
 * processes that are gone, each under an exclusive flock on the record's folder.
 */
#include "updater/update_journal.h"

#include "updater/update_archive.h"
#include "updater/update_fd.h"
#include "updater/update_log.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeq::updater {
namespace {

// toPercentEncoding leaves only letters, digits and -._~ unencoded, so blanks and line breaks
// never appear in a field; an empty value becomes an empty field, as in "setaside " with nothing
// after it.
QByteArray encoded(const QByteArray& b) {
    return b.toPercentEncoding();
}

// Empty means the top folder; otherwise each '/'-separated component must be a single name, so
// "a//b", "/a" and "a/../b" are refused.
bool isFolderPath(const QByteArray& folder) {
    if (folder.isEmpty())
        return true;
    for (const QByteArray& c : folder.split('/'))
        if (!isSingleName(c))
            return false;
    return true;
}

// For example, for the entry lib.so, a part file must start with ".lib.so.zeq-part-".
bool isOurs(const QByteArray& name, const QByteArray& of, const char* tag) {
    return name.startsWith('.' + of + tag);
}

} // namespace

bool isSingleName(const QByteArray& name) {
    // Refuses the empty name, "." and "..", and any name that holds a slash or a NUL byte.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

QByteArray Journal::text() const {
    // text() stops at "ready"; the later state lines are not produced here.
    QByteArray out = "zeq-update-journal 1\nlog " + QByteArray(logEnabled ? "1" : "0") + ' ' +
                     encoded(logPath) + "\nsetaside " + encoded(setAside) + '\n';
    for (const QByteArray& d : dirs)
        out += "dir " + encoded(d) + '\n';
    for (const JournalStep& s : steps)
        out += "step " + encoded(s.folder) + ' ' + encoded(s.name) + ' ' + encoded(s.part) + ' ' +
               encoded(s.backup) + '\n';
    return out + "ready\n";
}

std::optional<Journal> Journal::parse(const QByteArray& text) {
    Journal j;
    bool ready = false;
    const QList<QByteArray> lines = text.split('\n');
    // The first line must match exactly; any other header or version is refused.
    if (lines.value(0) != "zeq-update-journal 1")
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // split always yields at least one field, so f[0] exists even for the empty last line;
        // lines with an unknown keyword or the wrong field count are skipped.
        const QList<QByteArray> f = lines[i].split(' ');
        auto d = [&f](qsizetype k) { return QByteArray::fromPercentEncoding(f.value(k)); };
        if (f[0] == "log" && f.size() == 3) {
            j.logEnabled = f[1] == "1";
            j.logPath = d(2);
        } else if (f[0] == "setaside" && f.size() == 2)
            j.setAside = d(1);
        else if (f[0] == "dir" && f.size() == 2)
            j.dirs.push_back(d(1));
        else if (f[0] == "step" && f.size() == 5)
            j.steps.push_back(JournalStep{d(1), d(2), d(3), d(4)});
        else if (f[0] == "ready")
            ready = true;
        else if (f[0] == "commit")
            j.committed = true;
        else if (f[0] == "done")
            j.done = true;
        else if (f[0] == "rollback")
            j.rollingBack = true;
    }
    // A text without its "ready" line, such as one cut off while being written, is refused.
    if (!ready)
        return std::nullopt;
    return j;
}

QByteArray Journal::nameOutside() const {
    // Returns the first name that could lead outside the folder, or empty when every name stays
    // inside.
    if (!setAside.isEmpty() && !isSingleName(setAside))
        return setAside;
    for (const QByteArray& d : dirs)
        if (d.isEmpty() || !isFolderPath(d))
            return d.isEmpty() ? QByteArray("\"\"") : d;
    for (const JournalStep& s : steps) {
        if (!isFolderPath(s.folder))
            return s.folder;
        if (!isSingleName(s.name))
            return s.name;
        // A part file must be a single name that starts with a dot, the entry name and
        // ".zeq-part-".
        if (!isSingleName(s.part) || !isOurs(s.part, s.name, ".zeq-part-"))
            return s.part;
        // A backup may carry the set-aside name only in a step of the top folder; every other
        // non-empty backup must be a ".zeq-old-" name of its own entry.
        const bool setAsideOfTarget = s.folder.isEmpty() && !setAside.isEmpty() && s.backup == setAside;
        if (!s.backup.isEmpty() && !setAsideOfTarget &&
            (!isSingleName(s.backup) || !isOurs(s.backup, s.name, ".zeq-old-")))
            return s.backup;
    }
    return {};
}

namespace {

QString untrustedByStat(const struct stat& f, const struct stat& d) {
    const uid_t me = ::geteuid();
    // The checks run in this order, and the first failure gives the reason: not a regular file,
    // owned by another user, writable by group or others, more than one hard link, and finally the
    // folder.
    if (!S_ISREG(f.st_mode))
        return QStringLiteral("nie je obyčajný súbor");
    if (f.st_uid != me)
        return QStringLiteral("patrí inému používateľovi");
    if (f.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("môžu doň zapisovať iní");
    if (f.st_nlink != 1)
        return QStringLiteral("má viac mien");
    // Root is trusted by everyone; a sticky folder of ours keeps others from renaming our files.
    const bool othersMayWrite = (d.st_uid != me && d.st_uid != 0) || (d.st_mode & (S_IWGRP | S_IWOTH));
    // For example, a folder owned by root with mode 0755 passes; a root-owned 1777 folder fails,
    // since it is sticky but not ours; our own 1777 folder passes.
    if (othersMayWrite && !((d.st_mode & S_ISVTX) && d.st_uid == me))
        return QStringLiteral("do jeho adresára môžu zapisovať iní");
    return {};
}

} // namespace

QString untrustedReason(int dirFd, int fd) {
    struct stat f {
    }, d{};
    // A failed fstat yields the error text, which callers treat as a reason like any other.
    if (::fstat(fd, &f) != 0 || ::fstat(dirFd, &d) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return untrustedByStat(f, d);
}

QString untrustedReasonAt(int dirFd, const char* name) {
    struct stat f {
    }, d{};
    // AT_SYMLINK_NOFOLLOW makes a symbolic link read as not a regular file; a failed stat yields
    // empty, which cannot be told apart from a trusted file.
    if (::fstatat(dirFd, name, &f, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(dirFd, &d) != 0)
        return {};
    return untrustedByStat(f, d);
}

bool writeSynced(int fd, const QByteArray& bytes) {
    // The bytes count as written only after fsync returns.
    return writeAll(fd, bytes) && ::fsync(fd) == 0;
}

QByteArray moveAside(int dirFd, const char* name) {
    for (int n = 1; n <= 1000; ++n) {
        // Tries name.refused-1 up to name.refused-1000; RENAME_NOREPLACE never overwrites an
        // earlier aside, and only EEXIST moves on to the next number.
        const QByteArray aside = QByteArray(name) + ".refused-" + QByteArray::number(n);
        if (::renameat2(dirFd, name, dirFd, aside.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    // When all thousand names are taken, the result is empty with errno EEXIST.
    errno = EEXIST;
    return {};
}

void sayNotObeyedOnce(const QString& path, const QString& why, const UnpackLog& log) {
    const QString text = QStringLiteral("súbor ") + path + QStringLiteral(" sa nepoužije: ") + why;
    // The key differs from the one sayUnreadableOnce uses, so sayOnceOnStderr counts the two kinds
    // of message for one path apart; the log line follows only when it returns true.
    if (sayOnceOnStderr(QStringLiteral("file ") + path, text))
        DoLog(log.enabled, log.path, text);
}

void sayUnreadableOnce(const QString& path, const int err, const UnpackLog& log) {
    const QString text = QStringLiteral("súbor ") + path + QStringLiteral(" sa nedá prečítať: ") +
                         QString::fromLocal8Bit(std::strerror(err)) +
                         QStringLiteral("; ponechaný na mieste pre ďalší štart");
    if (sayOnceOnStderr(QStringLiteral("unreadable ") + path, text))
        DoLog(log.enabled, log.path, text);
}

// ---- record of running applies ------------------------------------------------------------------

namespace {

constexpr const char* kRecord = ".zeq-update-applies";
constexpr const char* kRecordNew = ".zeq-update-applies.new";
constexpr const char* kRecordHeader = "zeq-update-applies 1";

// One record line: the applying process, the folder being unpacked, the downloaded archive and the
// temp folder, all as raw file-name bytes.
struct RecordedApply {
    pid_t pid = 0;
    QByteArray folder, archive, temp;
};

// The record's folder held locked (flock on the folder itself) while its record is read and
// replaced, so that applies of several processes do not lose each other's lines.
class RecordFile {
public:
    explicit RecordFile(const QString& folder)
        : folder_(folder),
          dir_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // flock waits until any other holder lets go, and the lock lasts while dir_ is open, which
        // is the object's lifetime; a folder that cannot be opened or locked leaves the object
        // unusable.
        locked_ = dir_.get() >= 0 && ::flock(dir_.get(), LOCK_EX) == 0;
    }
    bool usable() const { return locked_; }

    // Empty (errno set) when the record is there but cannot be opened or read: it stays as it
    // is, the only list of the folders to bring back, and must not be replaced.
    std::optional<std::vector<RecordedApply>> read() {
        std::vector<RecordedApply> out;
        // O_NOFOLLOW makes the open fail with ELOOP on a symbolic link, and O_NONBLOCK keeps a
        // FIFO from blocking the open.
        Fd fd(::openat(dir_.get(), kRecord, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            const int err = errno;
            if (err == ENOENT)
                return out;
            // Only a record shown to be another's goes aside; one we could not open stays.
            const QString why = untrustedReasonAt(dir_.get(), kRecord);
            if (why.isEmpty())
                return unreadable(err);
            // A symbolic link (ELOOP) is refused, with the error text as its reason.
            refuse(err == ELOOP ? QString::fromLocal8Bit(std::strerror(err)) : why);
            return out;
        }
        if (const QString why = untrustedReason(dir_.get(), fd.get()); !why.isEmpty()) {
            refuse(why);
            return out;
        }
        const std::optional<QByteArray> text = readAll(fd.get());
        if (!text)
            return unreadable(errno);
        const QList<QByteArray> lines = text->split('\n');
        if (lines.value(0) != kRecordHeader) {
            // A wrong header counts as another's file, so it goes aside; the empty list returned
            // lets our own record take its place.
            refuse(QStringLiteral("nečitateľný záznam"));
            return out;
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].split(' ');
            bool ok = false;
            const long pid = f.value(1).toLong(&ok);
            // A line that is not "apply" with exactly five fields and a positive pid is dropped,
            // and so it disappears at the next write.
            if (f.size() == 5 && f[0] == "apply" && ok && pid > 0)
                out.push_back({pid_t(pid), QByteArray::fromPercentEncoding(f[2]),
                               QByteArray::fromPercentEncoding(f[3]), QByteArray::fromPercentEncoding(f[4])});
        }
        return out;
    }

    bool write(const std::vector<RecordedApply>& applies) {
        if (applies.empty())
            return ::unlinkat(dir_.get(), kRecord, 0) == 0 || errno == ENOENT;
        QByteArray text = QByteArray(kRecordHeader) + '\n';
        for (const RecordedApply& a : applies)
            text += "apply " + QByteArray::number(a.pid) + ' ' + encoded(a.folder) + ' ' +
                    encoded(a.archive) + ' ' + encoded(a.temp) + '\n';
        ::unlinkat(dir_.get(), kRecordNew, 0);
        Fd fd(::openat(dir_.get(), kRecordNew, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return false;
        // The rename replaces the record only after the new text is synced, so a reader sees
        // either the old record or the new one in full; on failure the .new file is removed and
        // errno is kept.
        if (!writeSynced(fd.get(), text) || ::renameat(dir_.get(), kRecordNew, dir_.get(), kRecord) != 0) {
            const int saved = errno;
            ::unlinkat(dir_.get(), kRecordNew, 0);
            errno = saved;
            return false;
        }
        // The folder is synced so that the rename itself is on disk.
        return ::fsync(dir_.get()) == 0;
    }

private:
    std::nullopt_t unreadable(const int err) {
        sayUnreadableOnce(folder_ + u'/' + QLatin1String(kRecord), err, {});
        // errno is set again after the message, which may have changed it.
        errno = err;
        return std::nullopt;
    }

    // A record we did not write is moved aside, so that ours can take its place.
    void refuse(const QString& why) {
        const QString path = folder_ + u'/' + QLatin1String(kRecord);
        const QByteArray aside = moveAside(dir_.get(), kRecord);
        sayNotObeyedOnce(path,
                         why + (aside.isEmpty()
                                    ? QString()
                                    : QStringLiteral("; odložený ako ") + QFile::decodeName(aside)),
                         {});
    }

    QString folder_;
    Fd dir_;
    bool locked_ = false;
};

bool processIsGone(pid_t pid) {
    // Our own pid counts as gone; an EPERM from kill means the process exists, so its line is
    // kept.
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// Downloads are regular files; anything else under that name is not ours to remove.
void removeOwnRegularFile(const QByteArray& path) {
    struct stat st {};
    // lstat keeps a symbolic link from being followed, and a file with another owner is left
    // alone.
    if (!path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
        ::unlink(path.constData());
}

} // namespace

bool recordApply(const QString& recordFolder, const QString& folder, const QString& archive,
                 const QString& tempFolder) {
    RecordFile record(recordFolder);
    // Returns false when the record cannot be locked or its existing lines cannot be read; in that
    // case nothing is written.
    if (!record.usable())
        return false;
    std::optional<std::vector<RecordedApply>> applies = record.read();
    if (!applies)
        return false;
    applies->push_back(
        {::getpid(), QFile::encodeName(folder), QFile::encodeName(archive), QFile::encodeName(tempFolder)});
    return record.write(*applies);
}

void forgetApply(const QString& recordFolder, const QString& folder) {
    RecordFile record(recordFolder);
    if (!record.usable())
        return;
    std::optional<std::vector<RecordedApply>> applies = record.read();
    if (!applies)
        return; // our line stays; the next start finds the folder whole and drops it
    const QByteArray name = QFile::encodeName(folder);
    // Only this process's line for folder is removed; lines from other processes for the same
    // folder stay, and a failed write is ignored.
    std::erase_if(*applies, [&](const RecordedApply& a) { return a.pid == ::getpid() && a.folder == name; });
    record.write(*applies);
}

void recoverRecordedApplies(const QString& recordFolder) {
    RecordFile record(recordFolder);
    if (!record.usable())
        return;
    std::optional<std::vector<RecordedApply>> read = record.read();
    if (!read)
        return; // left for the next start
    std::vector<RecordedApply>& applies = *read;
    const size_t before = applies.size();
    // For each line whose process is gone, the folder is recovered; only when no journal remains
    // are the archive and its ".part" download removed and the line dropped. Lines of live
    // processes stay untouched.
    std::erase_if(applies, [](const RecordedApply& a) {
        if (!processIsGone(a.pid))
            return false;
        const QString folder = QFile::decodeName(a.folder);
        // The recovery logs nothing, because the log is left at its default, which is disabled.
        recoverUnfinishedUpdate(folder, QFile::decodeName(a.temp));
        if (unfinishedUpdateLeft(folder))
            return false; // still there (another apply holds it, or it could not be moved aside)
        removeOwnRegularFile(a.archive);
        removeOwnRegularFile(a.archive + ".part");
        return true;
    });
    // The record is rewritten only when a line was dropped; when every line was dropped, write()
    // removes it.
    if (applies.size() != before)
        record.write(applies);
}

} // namespace zeq::updater
