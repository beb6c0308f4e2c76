#include "updater/update_archive.h"

#include "platform/core/temp_folder.h"
#include "updater/update_checksum.h"
#include "updater/update_fd.h"
#include "updater/update_journal.h"
#include "updater/update_log.h"
#include "updater/update_module.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace zeq::updater {
namespace {

constexpr const char* kJournal = ".zeq-update-journal";
constexpr const char* kJournalNew = ".zeq-update-journal.new";

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void throwZipError(const QString& archive, const QString& why) {
    throw EZipError((QStringLiteral("chyba ZIP: ") + archive + QStringLiteral(": ") + why).toStdString());
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

void probe(const char* moment, int index) {
    if (const auto& p = updaterModule().commitProbe)
        p(moment, index);
}

// The standard CRC-32 over CRC32Table (the CRC the archive stores for each entry).
uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t n) {
    for (size_t i = 0; i < n; ++i)
        crc = CRC32Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

using Step = JournalStep;

bool appendMarker(int journalFd, const char* marker) {
    return writeSynced(journalFd, QByteArray(marker) + '\n');
}

// Descriptors of folders below the unpack folder, entered one component at a time without
// following symbolic links. Only the folder used last stays open, so an archive of many folders
// needs no more descriptors than one of few.
class Folders {
public:
    explicit Folders(int root) : root_(root) {}
    // -1 (errno set) when a component is missing, no folder or a symbolic link.
    int open(const QByteArray& folder) {
        if (folder.isEmpty())
            return root_;
        if (cached_.get() >= 0 && cachedName_ == folder)
            return cached_.get();
        cached_.reset();
        int fd = root_;
        for (const QByteArray& c : folder.split('/')) {
            const int sub = ::openat(fd, c.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int saved = errno;
            if (fd != root_)
                ::close(fd);
            if (sub < 0) {
                errno = saved;
                return -1;
            }
            fd = sub;
        }
        cached_.reset(fd);
        cachedName_ = folder;
        return fd;
    }
    void forget() { cached_.reset(); }

private:
    int root_;
    Fd cached_;
    QByteArray cachedName_;
};

// The folder's own flock. Every writer of the journal's ".new" holds it from before it looks at
// that name until the journal is in place, so a ".new" found under it is a dead process's.
class FolderLock {
public:
    FolderLock(int dirFd, bool wait) : fd_(dirFd) {
        int r;
        while ((r = ::flock(dirFd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
        }
        held_ = r == 0;
        busy_ = !held_ && errno == EWOULDBLOCK;
    }
    ~FolderLock() {
        if (held_)
            ::flock(fd_, LOCK_UN);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }
    // Held by another: an apply is writing its journal.
    bool busy() const { return busy_; }

private:
    int fd_;
    bool held_ = false, busy_ = false;
};

// Whether a journal's ".new" is there and locked: an apply is writing it.
bool newJournalLocked(int root) {
    const Fd fresh(::openat(root, kJournalNew, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fresh.get() >= 0 && ::flock(fresh.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool existsAt(int dirFd, const QByteArray& name) {
    struct stat st {};
    return dirFd >= 0 && !name.isEmpty() && ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString pathOf(const QString& folder, const Step& s) {
    return folder + u'/' + (s.folder.isEmpty() ? QString() : QFile::decodeName(s.folder) + u'/') +
           QFile::decodeName(s.name);
}

} // namespace

bool moveFile(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const QString tmp = to + QStringLiteral(".zeq-move");
    QFile::remove(tmp);
    if (!QFile::copy(from, tmp))
        return false;
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return ::unlink(QFile::encodeName(from).constData()) == 0;
}

namespace {

// Takes back what the journal's unpack did: before the commit only parts, backup links and made
// folders exist; after it, a step whose part is gone was renamed and gets its old file back (or
// loses the new one when there was none). Safe to repeat after a kill. Returns the steps undone,
// or -1 when the take-back could not be marked and is left to the next start.
int rollBack(int root, Folders& folders, Journal& j, int journalFd) {
    if (j.committed && !j.rollingBack) {
        // Unmarked, a kill during the take-back would let the next start complete the commit
        // over the steps already taken back.
        if (!appendMarker(journalFd, "rollback"))
            return -1;
        j.rollingBack = true;
        probe("rollback marked", 0);
    }
    int undone = 0;
    for (auto it = j.steps.rbegin(); it != j.steps.rend(); ++it) {
        const int fd = folders.open(it->folder);
        if (fd < 0)
            continue;
        if (!j.committed || existsAt(fd, it->part)) {
            ::unlinkat(fd, it->part.constData(), 0);
            if (!it->backup.isEmpty())
                ::unlinkat(fd, it->backup.constData(), 0);
        } else if (!it->backup.isEmpty()) {
            if (::renameat(fd, it->backup.constData(), fd, it->name.constData()) == 0)
                ++undone;
        } else if (::unlinkat(fd, it->name.constData(), 0) == 0) {
            ++undone;
        }
        probe("taken back", int(j.steps.rend() - it) - 1);
    }
    folders.forget();
    for (auto it = j.dirs.rbegin(); it != j.dirs.rend(); ++it)
        ::unlinkat(root, it->constData(), AT_REMOVEDIR); // only when empty
    return undone;
}

// The set-aside file into the temporary folder, under its own name; a regular file of that name
// there goes first.
void moveSetAside(int root, const QString& folder, const QByteArray& name, const QString& tempFolder) {
    QString temp = tempFolder;
    if (temp.isEmpty()) {
        try {
            temp = userTempFolder();
        } catch (const std::exception&) {
            return;
        }
    }
    Fd tempFd(::open(QFile::encodeName(temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (tempFd.get() < 0)
        return;
    struct stat st {};
    if (::fstatat(tempFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(tempFd.get(), name.constData(), 0);
    if (::renameat(root, name.constData(), tempFd.get(), name.constData()) != 0 && errno == EXDEV)
        moveFile(folder + u'/' + QFile::decodeName(name), temp + u'/' + QFile::decodeName(name));
}

// After every rename: the backups go, the set-aside file moves into the temporary folder.
void cleanUp(int root, const QString& folder, Folders& folders, const Journal& j, const QString& tempFolder) {
    for (const Step& s : j.steps)
        if (!s.backup.isEmpty() && !(s.folder.isEmpty() && s.backup == j.setAside))
            if (const int fd = folders.open(s.folder); fd >= 0)
                ::unlinkat(fd, s.backup.constData(), 0);
    probe("backups removed", 0);
    if (j.setAside.isEmpty() || !existsAt(root, j.setAside))
        return;
    DoLog(j.logEnabled, QFile::decodeName(j.logPath),
          QStringLiteral("čistenie ") + folder + u'/' + QFile::decodeName(j.setAside));
    moveSetAside(root, folder, j.setAside, tempFolder);
    probe("set-aside moved", 0);
}

// Our part and backup names: "." + name + ".zeq-part-" or ".zeq-old-" + pid + "-" + number.
pid_t pidOfOurLeftover(const QByteArray& name) {
    if (!name.startsWith('.'))
        return 0;
    for (const char* tag : {".zeq-part-", ".zeq-old-"}) {
        const qsizetype at = name.lastIndexOf(tag);
        if (at <= 0)
            continue;
        const QList<QByteArray> nums = name.mid(at + qsizetype(std::strlen(tag))).split('-');
        bool okPid = false, okN = false;
        const long pid = nums.size() == 2 ? nums[0].toLong(&okPid) : 0;
        if (nums.size() == 2)
            nums[1].toLong(&okN);
        if (okPid && okN && pid > 0)
            return pid_t(pid);
    }
    return 0;
}

// A journal that may not be obeyed is moved aside, so that it neither acts nor blocks; said once.
// False when it stays (it cannot be moved).
bool refuseJournal(int root, const QString& folder, const QString& why, const UnpackLog& log) {
    const QByteArray aside = moveAside(root, kJournal);
    const QString path = folder + u'/' + QLatin1String(kJournal);
    sayNotObeyedOnce(path,
                     why + (aside.isEmpty() ? QStringLiteral("; nedá sa odložiť (") + systemError(errno) +
                                                  QStringLiteral("), odstráňte ho")
                                            : QStringLiteral("; odložený ako ") + QFile::decodeName(aside)),
                     log);
    return !aside.isEmpty();
}

// Completes or takes back the journal of the folder open as root. Empty when there was none,
// when it belongs to a running unpack, or when it was not obeyed.
QString recoverJournal(int root, const QString& folder, const QString& tempFolder, const UnpackLog& log) {
    Fd journal(::openat(root, kJournal, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const QString path = folder + u'/' + QLatin1String(kJournal);
    if (journal.get() < 0) {
        const int err = errno;
        if (err == ENOENT)
            return {};
        // A journal we could not open (no descriptor left, an input-output error) may be the
        // only way back to whole old or whole new: only one shown to be another's goes aside.
        const QString why = untrustedReasonAt(root, kJournal);
        if (why.isEmpty())
            sayUnreadableOnce(path, err, log);
        else
            refuseJournal(root, folder, err == ELOOP ? QStringLiteral("symbolický odkaz") : why, log);
        return {};
    }
    if (const QString why = untrustedReason(root, journal.get()); !why.isEmpty()) {
        refuseJournal(root, folder, why, log);
        return {};
    }
    if (::flock(journal.get(), LOCK_EX | LOCK_NB) != 0)
        return {}; // an unpack is running
    const std::optional<QByteArray> text = readAll(journal.get());
    if (!text) {
        sayUnreadableOnce(path, errno, log);
        return {};
    }
    std::optional<Journal> j = Journal::parse(*text);
    if (!j) {
        refuseJournal(root, folder, QStringLiteral("nečitateľný denník"), log);
        return {};
    }
    if (const QByteArray outside = j->nameOutside(); !outside.isEmpty()) {
        refuseJournal(root, folder, QStringLiteral("názov mimo adresára: ") + QFile::decodeName(outside),
                      log);
        return {};
    }
    ::lseek(journal.get(), 0, SEEK_END);
    Folders folders(root);
    bool completed = j->done;
    if (!completed && j->committed && !j->rollingBack) {
        completed = true;
        for (const Step& s : j->steps) {
            const int fd = folders.open(s.folder);
            if (fd >= 0 && existsAt(fd, s.part) &&
                ::renameat(fd, s.part.constData(), fd, s.name.constData()) != 0) {
                completed = false;
                break;
            }
        }
        // Without "done" the next start completes again, which finds nothing left to rename.
        if (completed) {
            ::syncfs(root);
            appendMarker(journal.get(), "done");
        }
    }
    if (completed)
        cleanUp(root, folder, folders, *j, tempFolder);
    else if (rollBack(root, folders, *j, journal.get()) < 0)
        return {}; // left for the next start
    const QString result = completed ? QStringLiteral("dokončená") : QStringLiteral("vrátená");
    DoLog(j->logEnabled, QFile::decodeName(j->logPath),
          QStringLiteral("prerušená aktualizácia adresára ") + folder + u' ' + result);
    ::unlinkat(root, kJournal, 0);
    return result;
}

// Part and backup files of processes that are gone (killed before any journal existed).
void removeDeadLeftovers(int root) {
    const DirStream d = openDirStream(root);
    if (!d)
        return;
    std::vector<QByteArray> leftovers;
    while (const dirent* e = ::readdir(d.get())) {
        const QByteArray name(e->d_name);
        const pid_t pid = pidOfOurLeftover(name);
        struct stat st {};
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH &&
            ::fstatat(root, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            leftovers.push_back(name);
    }
    for (const QByteArray& name : leftovers)
        ::unlinkat(root, name.constData(), 0);
}

} // namespace

QString refusedEntryName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("prázdny názov položky");
    if (name.contains(u'\\'))
        return QStringLiteral("názov so spätným lomítkom: ") + name;
    if (name.startsWith(u'/'))
        return QStringLiteral("absolútny názov: ") + name;
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return QStringLiteral("názov s písmenom jednotky: ") + name;
    for (const QString& c : name.split(u'/'))
        if (c == QLatin1String(".."))
            return QStringLiteral("názov mimo adresára: ") + name;
    return {};
}

QString recoverUnfinishedUpdate(const QString& folder, const QString& tempFolder, const UnpackLog& log) {
    Fd root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return {};
    const QString result = recoverJournal(root.get(), folder, tempFolder, log);
    // A journal not yet in place: nothing was written after it. Not while an apply holds the
    // folder: one just made is not locked yet.
    if (const FolderLock lock(root.get(), false); !lock.busy())
        if (Fd fresh(::openat(root.get(), kJournalNew, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            fresh.get() >= 0 && untrustedReason(root.get(), fresh.get()).isEmpty() &&
            ::flock(fresh.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(root.get(), kJournalNew, 0);
    removeDeadLeftovers(root.get());
    return result;
}

bool unfinishedUpdateLeft(const QString& folder) {
    struct stat st {};
    // A folder that cannot be looked into may still hold one.
    return ::lstat(QFile::encodeName(folder + u'/' + QLatin1String(kJournal)).constData(), &st) == 0 ||
           (errno != ENOENT && errno != ENOTDIR);
}

namespace {

// One unpack, in its phases: check the archive, check the folder and the places its entries go,
// write the journal, prepare and verify the parts, commit, clean up. Every failure after the journal is in
// place goes through takeBack().
class Unpack {
public:
    Unpack(const QString& archive, const QString& folder, const std::optional<ReplacedFileMode>& replaced,
           const UnpackLog& log)
        : archive_(archive), folder_(folder), replaced_(replaced), log_(log) {}

    void run() {
        checkArchive();
        openFolder();
        checkFolders();
        planSteps();
        writeJournal();
        prepareParts();
        commit();
        cleanUpAfterCommit();
    }

private:
    [[noreturn]] void fail(const QString& why) const { throwZipError(archive_, why); }

    // Names, kinds, the number of entries and their unpacked size, before anything is written.
    void checkArchive() {
        const UpdaterModuleState& settings = updaterModule();
        int err = 0;
        za_.reset(zip_open(QFile::encodeName(archive_).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
        if (!za_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            fail(why);
        }
        const zip_int64_t count = zip_get_num_entries(za_.get(), 0);
        if (count > settings.maxArchiveEntries)
            fail(QStringLiteral("priveľa položiek: %1 (najviac %2)")
                     .arg(count)
                     .arg(settings.maxArchiveEntries));
        j_.logEnabled = log_.enabled;
        j_.logPath = QFile::encodeName(log_.path);
        QHash<QByteArray, size_t> stepOf; // full name -> step (a later entry of the same name wins)
        for (zip_int64_t i = 0; i < count; ++i)
            checkEntry(static_cast<zip_uint64_t>(i), stepOf);
        for (const Step& s : j_.steps)
            if (archiveFolders_.contains(s.folder.isEmpty() ? s.name : s.folder + '/' + s.name))
                fail(QFile::decodeName(s.folder.isEmpty() ? s.name : s.folder + '/' + s.name) +
                     QStringLiteral(": položka je súbor aj adresár"));
    }

    // One entry: its name, kind and mode; the folders it needs; its step (a file) and its size.
    void checkEntry(zip_uint64_t index, QHash<QByteArray, size_t>& stepOf) {
        const char* raw = zip_get_name(za_.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(QString::fromUtf8(zip_strerror(za_.get())));
        const QString name = QString::fromUtf8(raw);
        if (const QString why = refusedEntryName(name); !why.isEmpty())
            fail(why);
        std::optional<mode_t> unixMode;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za_.get(), index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK)
                fail(QStringLiteral("symbolický odkaz: ") + name);
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                fail(QStringLiteral("špeciálny súbor: ") + name);
            if ((mode & 0777) != 0)
                unixMode = mode & 0777; // without setuid, setgid and sticky
        }
        QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        QString fileName;
        if (!name.endsWith(u'/') && !parts.isEmpty())
            fileName = parts.takeLast();
        QByteArray path;
        for (const QString& c : parts) {
            path += (path.isEmpty() ? QByteArray() : QByteArray("/")) + QFile::encodeName(c);
            if (!archiveFolders_.contains(path)) {
                archiveFolders_.insert(path);
                folderOrder_.push_back(path);
            }
        }
        if (fileName.isEmpty())
            return;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za_.get(), index, 0, &st) != 0)
            fail(name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(za_.get())));
        if (!(st.valid & ZIP_STAT_SIZE))
            fail(name + QStringLiteral(": neznáma dĺžka"));
        total_ += st.size;
        if (total_ > quint64(updaterModule().maxUnpackedBytes))
            fail(QStringLiteral("rozbalený obsah je väčší ako %1 bajtov")
                     .arg(updaterModule().maxUnpackedBytes));
        Step s;
        s.folder = path;
        s.name = QFile::encodeName(fileName);
        s.index = index;
        s.mode = unixMode.value_or(0);
        const QByteArray full = path.isEmpty() ? s.name : path + '/' + s.name;
        if (auto found = stepOf.find(full); found != stepOf.end())
            j_.steps[*found] = s;
        else {
            stepOf.insert(full, j_.steps.size());
            j_.steps.push_back(s);
        }
    }

    void requireWritable(int fd, const char* name, const QString& shown) const {
        if (::faccessat(fd, name, W_OK | X_OK, AT_EACCESS) != 0)
            fail(shown + QStringLiteral(": ") + systemError(errno));
    }

    // The folder: an interrupted unpack of it recovered first, free space, no other unpack running.
    void openFolder() {
        recoverUnfinishedUpdate(folder_, replaced_ ? replaced_->tempFolder : QString(), log_);
        root_.reset(::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root_.get() < 0)
            fail(folder_ + QStringLiteral(": ") + systemError(errno));
        folders_.emplace(root_.get());
        struct statvfs vfs {};
        if (::fstatvfs(root_.get(), &vfs) == 0 && total_ > quint64(vfs.f_bavail) * vfs.f_frsize)
            fail(QStringLiteral("nedostatok miesta: treba %1 bajtov, voľných %2")
                     .arg(total_)
                     .arg(quint64(vfs.f_bavail) * vfs.f_frsize));
        if (existsAt(root_.get(), kJournal)) {
            const QString path = folder_ + u'/' + QLatin1String(kJournal);
            Fd other(::openat(root_.get(), kJournal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            const int openError = errno;
            if (other.get() >= 0 && ::flock(other.get(), LOCK_EX | LOCK_NB) != 0)
                fail(folder_ + QStringLiteral(": v adresári prebieha iná aktualizácia"));
            // Ours, but not to be read now: it stays for the next start, and so does the folder.
            if (other.get() < 0 && untrustedReasonAt(root_.get(), kJournal).isEmpty())
                fail(path + QStringLiteral(": denník sa nedá prečítať: ") + systemError(openError));
            if (other.get() >= 0 && untrustedReason(root_.get(), other.get()).isEmpty() &&
                !readAll(other.get()))
                fail(path + QStringLiteral(": denník sa nedá prečítať: ") + systemError(errno));
            fail(path + QStringLiteral(": denník, ktorý sa nedá použiť ani odložiť; odstráňte ho"));
        }
        requireWritable(root_.get(), ".", folder_);
    }

    // Every folder the entries need: made when missing; an existing one no link, no file, writable.
    void checkFolders() {
        for (const QByteArray& f : folderOrder_) {
            const qsizetype slash = f.lastIndexOf('/');
            const QByteArray parent = slash < 0 ? QByteArray() : f.left(slash);
            if (toMake_.contains(parent)) {
                toMake_.insert(f);
                j_.dirs.push_back(f);
                continue;
            }
            const int pfd = folders_->open(parent);
            const QByteArray c = f.mid(slash + 1);
            struct stat st {};
            if (pfd < 0 || ::fstatat(pfd, c.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                toMake_.insert(f);
                j_.dirs.push_back(f);
            } else if (S_ISLNK(st.st_mode))
                fail(QFile::decodeName(f) + QStringLiteral(": nie je adresár (symbolický odkaz)"));
            else if (!S_ISDIR(st.st_mode))
                fail(QFile::decodeName(f) + QStringLiteral(": na mieste adresára je súbor"));
            else
                requireWritable(pfd, c.constData(), QFile::decodeName(f));
        }
    }

    // Each file's part name, its mode (the archive's, else the replaced file's, else 0644) and
    // the backup name of the file it replaces; a folder where a file must go refuses the archive.
    void planSteps() {
        const QByteArray pid = QByteArray::number(::getpid());
        const QByteArray targetName = replaced_ ? QFile::encodeName(replaced_->name) : QByteArray();
        for (size_t i = 0; i < j_.steps.size(); ++i) {
            Step& s = j_.steps[i];
            s.part = '.' + s.name + ".zeq-part-" + pid + '-' + QByteArray::number(qulonglong(i));
            const mode_t archiveMode = s.mode;
            s.mode = archiveMode ? archiveMode : 0644;
            if (toMake_.contains(s.folder))
                continue;
            struct stat old {};
            const int fd = folders_->open(s.folder);
            if (fd < 0 || ::fstatat(fd, s.name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
                if (!archiveMode && replaced_ && s.folder.isEmpty() && s.name == targetName)
                    s.mode = replaced_->mode & 0777;
            } else if (S_ISDIR(old.st_mode)) {
                fail(pathOf(folder_, s) + QStringLiteral(": na mieste súboru je adresár"));
            } else {
                if (!archiveMode && S_ISREG(old.st_mode))
                    s.mode = old.st_mode & 0777;
                const bool isTarget =
                    replaced_ && !replaced_->setAside.isEmpty() && s.folder.isEmpty() && s.name == targetName;
                s.backup = isTarget
                               ? QFile::encodeName(replaced_->setAside)
                               : '.' + s.name + ".zeq-old-" + pid + '-' + QByteArray::number(qulonglong(i));
                if (isTarget)
                    j_.setAside = s.backup;
            }
        }
    }

    // The journal is in place (whole, synced, under its lock) before the first write of the unpack.
    void writeJournal() {
        const int root = root_.get();
        // Unlinked unlooked, a ".new" could be another apply's on its way, and its rename would
        // then put our journal in place of its own. Where folders cannot be locked, one that is
        // locked stays (and ours is refused).
        const FolderLock lock(root, true);
        if (lock.held() || !newJournalLocked(root))
            ::unlinkat(root, kJournalNew, 0);
        journal_.reset(::openat(root, kJournalNew, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (journal_.get() < 0 || ::flock(journal_.get(), LOCK_EX) != 0)
            fail(folder_ + u'/' + QLatin1String(kJournalNew) + QStringLiteral(": ") + systemError(errno));
        const bool written = writeSynced(journal_.get(), j_.text());
        if (written)
            probe("journal new", 0);
        if (!written || ::renameat2(root, kJournalNew, root, kJournal, RENAME_NOREPLACE) != 0) {
            const int saved = errno;
            ::unlinkat(root, kJournalNew, 0);
            // Another apply put its journal in place while this one waited for the folder.
            if (written && saved == EEXIST)
                fail(folder_ + QStringLiteral(": v adresári prebieha iná aktualizácia"));
            fail(folder_ + u'/' + QLatin1String(kJournal) + QStringLiteral(": ") + systemError(saved));
        }
        journalSize_ = ::lseek(journal_.get(), 0, SEEK_END);
        ::fsync(root);
        probe("journal written", 0);
    }

    // The one road back: whatever was written goes, whatever was renamed gets its old file back.
    [[noreturn]] void takeBack(const QString& why) {
        const int undone = rollBack(root_.get(), *folders_, j_, journal_.get());
        if (undone < 0) {
            DoLog(log_.enabled, log_.path,
                  why + QStringLiteral("; vrátenie sa nedá zapísať do denníka, dokončí ho ďalší štart"));
            fail(why);
        }
        ::unlinkat(root_.get(), kJournal, 0);
        if (j_.committed)
            DoLog(log_.enabled, log_.path,
                  why + QStringLiteral("; vrátených späť: %1 z %2 súborov").arg(undone).arg(j_.steps.size()));
        fail(why);
    }

    // The folders to make, then each entry into its part file, checked against its length and
    // CRC, and each old file kept under its backup name.
    void prepareParts() {
        for (const QByteArray& f : j_.dirs)
            if (::mkdirat(root_.get(), f.constData(), 0755) != 0)
                takeBack(QFile::decodeName(f) + QStringLiteral(": ") + systemError(errno));
        std::vector<char> buffer(64 * 1024);
        for (size_t i = 0; i < j_.steps.size(); ++i) {
            if (i % 64 == 0)
                processMessages();
            writePart(j_.steps[i], buffer);
            probe("part written", int(i));
        }
    }

    void writePart(const Step& s, std::vector<char>& buffer) {
        const int dirFd = folders_->open(s.folder);
        if (dirFd < 0)
            takeBack(pathOf(folder_, s) + QStringLiteral(": ") + systemError(errno));
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(za_.get(), s.index, 0, &st);
        zip_file_t* zf = zip_fopen_index(za_.get(), s.index, 0);
        if (!zf)
            takeBack(pathOf(folder_, s) + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(za_.get())));
        ::unlinkat(dirFd, s.part.constData(), 0);
        Fd out(
            ::openat(dirFd, s.part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            const int saved = errno;
            zip_fclose(zf);
            takeBack(pathOf(folder_, s) + QStringLiteral(": ") + systemError(saved));
        }
        uint32_t crc = 0xFFFFFFFFu;
        zip_uint64_t written = 0;
        QString failure;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                failure = QString::fromUtf8(zip_file_strerror(zf));
                break;
            }
            if (n == 0)
                break;
            written += static_cast<zip_uint64_t>(n);
            if (written > st.size) {
                failure = QStringLiteral("nesprávna dĺžka");
                break;
            }
            crc = crc32Update(crc, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<size_t>(n));
            if (!writeAll(out.get(), QByteArray::fromRawData(buffer.data(), qsizetype(n)))) {
                failure = systemError(errno);
                break;
            }
            if (written % (16 << 20) < buffer.size())
                processMessages();
        }
        const int closeError = zip_fclose(zf);
        if (failure.isEmpty() && closeError != 0) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, closeError);
            failure = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
        }
        if (failure.isEmpty() && (st.valid & ZIP_STAT_CRC) && ~crc != st.crc)
            failure = QStringLiteral("nesprávny CRC");
        if (failure.isEmpty() && written != st.size)
            failure = QStringLiteral("nesprávna dĺžka");
        if (failure.isEmpty() && ::fchmod(out.get(), s.mode) != 0)
            failure = systemError(errno);
        if (::close(out.get()) != 0 && failure.isEmpty())
            failure = systemError(errno);
        out.release();
        if (failure.isEmpty() && !s.backup.isEmpty() &&
            ::linkat(dirFd, s.name.constData(), dirFd, s.backup.constData(), 0) != 0)
            failure = systemError(errno);
        if (!failure.isEmpty())
            takeBack(pathOf(folder_, s) + QStringLiteral(": ") + failure);
    }

    // One rename per entry, once "commit" is in the journal on disk.
    void commit() {
        ::syncfs(root_.get());
        if (!appendMarker(journal_.get(), "commit")) {
            // A part of the marker on disk would let a kill during the take-back read as
            // committed.
            const QString why =
                folder_ + u'/' + QLatin1String(kJournal) + QStringLiteral(": ") + systemError(errno);
            if (::ftruncate(journal_.get(), journalSize_) == 0)
                ::fsync(journal_.get());
            takeBack(why);
        }
        j_.committed = true;
        probe("commit marked", 0);
        for (size_t i = 0; i < j_.steps.size(); ++i) {
            const Step& s = j_.steps[i];
            const int dirFd = folders_->open(s.folder);
            if (dirFd < 0 || ::renameat(dirFd, s.part.constData(), dirFd, s.name.constData()) != 0)
                takeBack(QStringLiteral("premenovanie na ") + pathOf(folder_, s) +
                         QStringLiteral(" zlyhalo: ") + systemError(errno));
            probe("renamed", int(i));
        }
    }

    void cleanUpAfterCommit() {
        ::syncfs(root_.get());
        // Without "done" a kill from here on is completed by the next start, which finds every
        // part renamed already: the same end.
        if (!appendMarker(journal_.get(), "done"))
            DoLog(log_.enabled, log_.path,
                  folder_ + u'/' + QLatin1String(kJournal) + QStringLiteral(": ") + systemError(errno));
        j_.done = true;
        probe("done marked", 0);
        cleanUp(root_.get(), folder_, *folders_, j_, replaced_ ? replaced_->tempFolder : QString());
        ::unlinkat(root_.get(), kJournal, 0);
    }

    const QString archive_, folder_;
    const std::optional<ReplacedFileMode>& replaced_;
    const UnpackLog log_;
    ZipHandle za_;
    Journal j_;
    QSet<QByteArray> archiveFolders_;     // every folder the entries need
    std::vector<QByteArray> folderOrder_; // the same, parents first
    QSet<QByteArray> toMake_;             // the folders among them that do not exist
    quint64 total_ = 0;
    Fd root_, journal_;
    off_t journalSize_ = 0;
    std::optional<Folders> folders_;
};

} // namespace

void unzipInto(const QString& archive, const QString& folder, const std::optional<ReplacedFileMode>& replaced,
               const UnpackLog& log) {
    Unpack(archive, folder, replaced, log).run();
}

} // namespace zeq::updater
