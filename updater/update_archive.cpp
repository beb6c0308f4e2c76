#include "updater/update_archive.h"

#include "platform/core/temp_folder.h"
#include "updater/update_checksum.h"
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

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void release() { fd_ = -1; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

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

// One file of the archive on its way to name in folder (relative to the unpack folder, empty for
// the top): written to part beside it, the old file (when there is one) kept as backup.
struct Step {
    QByteArray folder, name, part, backup;
    zip_uint64_t index = 0;
    mode_t mode = 0644;
};

// What an unpack does, in the order it does it; written to the journal before anything else.
struct Journal {
    bool logEnabled = false;
    QByteArray logPath;
    QByteArray setAside;          // the backup of the target file, moved into the temporary folder at the end
    std::vector<QByteArray> dirs; // folders made, parents first
    std::vector<Step> steps;
    bool committed = false; // every part written: each rename may now be done
    bool done = false;      // every rename done: only clean-up is left
    bool rollingBack = false;

    QByteArray text() const {
        auto e = [](const QByteArray& b) { return b.toPercentEncoding(); };
        QByteArray out = "zeq-update-journal 1\nlog " + QByteArray(logEnabled ? "1" : "0") + ' ' +
                         e(logPath) + "\nsetaside " + e(setAside) + '\n';
        for (const QByteArray& d : dirs)
            out += "dir " + e(d) + '\n';
        for (const Step& s : steps)
            out += "step " + e(s.folder) + ' ' + e(s.name) + ' ' + e(s.part) + ' ' + e(s.backup) + '\n';
        return out + "ready\n";
    }

    static std::optional<Journal> parse(const QByteArray& text) {
        Journal j;
        bool ready = false;
        const QList<QByteArray> lines = text.split('\n');
        if (lines.value(0) != "zeq-update-journal 1")
            return std::nullopt;
        for (qsizetype i = 1; i < lines.size(); ++i) {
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
                j.steps.push_back(Step{d(1), d(2), d(3), d(4)});
            else if (f[0] == "ready")
                ready = true;
            else if (f[0] == "commit")
                j.committed = true;
            else if (f[0] == "done")
                j.done = true;
            else if (f[0] == "rollback")
                j.rollingBack = true;
        }
        if (!ready)
            return std::nullopt;
        return j;
    }
};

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

bool existsAt(int dirFd, const QByteArray& name) {
    struct stat st {};
    return dirFd >= 0 && !name.isEmpty() && ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void appendMarker(int journalFd, const char* marker) {
    const QByteArray line = QByteArray(marker) + '\n';
    if (::write(journalFd, line.constData(), size_t(line.size())) == line.size())
        ::fsync(journalFd);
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
// loses the new one when there was none). Safe to repeat after a kill. Returns the steps undone.
int rollBack(int root, Folders& folders, Journal& j, int journalFd) {
    if (j.committed && !j.rollingBack) {
        appendMarker(journalFd, "rollback");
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

// After every rename: the backups go, the set-aside file moves into the temporary folder.
void cleanUp(const QString& folder, Folders& folders, const Journal& j, const QString& tempFolder) {
    for (const Step& s : j.steps)
        if (!s.backup.isEmpty() && !(s.folder.isEmpty() && s.backup == j.setAside))
            if (const int fd = folders.open(s.folder); fd >= 0)
                ::unlinkat(fd, s.backup.constData(), 0);
    probe("backups removed", 0);
    const QString setAside = folder + u'/' + QFile::decodeName(j.setAside);
    if (j.setAside.isEmpty() || !existsAt(folders.open({}), j.setAside))
        return;
    DoLog(j.logEnabled, QFile::decodeName(j.logPath), QStringLiteral("čistenie ") + setAside);
    QString temp = tempFolder;
    if (temp.isEmpty()) {
        try {
            temp = userTempFolder();
        } catch (const std::exception&) {
            return;
        }
    }
    const QString moved = temp + u'/' + QFile::decodeName(j.setAside);
    struct stat st {};
    if (::lstat(QFile::encodeName(moved).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(QFile::encodeName(moved).constData());
    moveFile(setAside, moved);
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

QString recoverUnfinishedUpdate(const QString& folder, const QString& tempFolder) {
    Fd root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return {};
    QString result;
    Fd journal(::openat(root.get(), kJournal, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (journal.get() >= 0) {
        if (::flock(journal.get(), LOCK_EX | LOCK_NB) != 0)
            return {}; // an unpack is running
        QByteArray text;
        char buf[65536];
        for (ssize_t n; (n = ::read(journal.get(), buf, sizeof buf)) > 0;)
            text.append(buf, n);
        std::optional<Journal> j = Journal::parse(text);
        if (!j)
            return {};
        ::lseek(journal.get(), 0, SEEK_END);
        Folders folders(root.get());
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
            if (completed) {
                ::syncfs(root.get());
                appendMarker(journal.get(), "done");
            }
        }
        if (completed)
            cleanUp(folder, folders, *j, tempFolder);
        else
            rollBack(root.get(), folders, *j, journal.get());
        result = completed ? QStringLiteral("dokončená") : QStringLiteral("vrátená");
        DoLog(j->logEnabled, QFile::decodeName(j->logPath),
              QStringLiteral("prerušená aktualizácia adresára ") + folder + u' ' + result);
        ::unlinkat(root.get(), kJournal, 0);
    }
    // A journal not yet in place: nothing was written after it.
    if (Fd fresh(::openat(root.get(), kJournalNew, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        fresh.get() >= 0 && ::flock(fresh.get(), LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(root.get(), kJournalNew, 0);
    // Part files of processes that are gone (killed before any journal existed).
    if (DIR* d = ::fdopendir(::dup(root.get()))) {
        std::vector<QByteArray> leftovers;
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            const pid_t pid = pidOfOurLeftover(name);
            struct stat st {};
            if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH &&
                ::fstatat(root.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                leftovers.push_back(name);
        }
        ::closedir(d);
        for (const QByteArray& name : leftovers)
            ::unlinkat(root.get(), name.constData(), 0);
    }
    return result;
}

void unzipInto(const QString& archive, const QString& folder, const std::optional<ReplacedFileMode>& replaced,
               const UnpackLog& log) {
    auto zipFail = [&archive](const QString& why) { throwZipError(archive, why); };
    const UpdaterModuleState& settings = updaterModule();
    int err = 0;
    ZipHandle za(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        zipFail(why);
    }

    // The whole archive is checked before anything is written.
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count > settings.maxArchiveEntries)
        zipFail(
            QStringLiteral("priveľa položiek: %1 (najviac %2)").arg(count).arg(settings.maxArchiveEntries));
    Journal j;
    j.logEnabled = log.enabled;
    j.logPath = QFile::encodeName(log.path);
    QHash<QByteArray, size_t> stepOf;    // full name -> step (a later entry of the same name wins)
    QSet<QByteArray> archiveFolders;     // every folder the entries need
    std::vector<QByteArray> folderOrder; // the same, parents first
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw)
            zipFail(QString::fromUtf8(zip_strerror(za.get())));
        const QString name = QString::fromUtf8(raw);
        if (const QString why = refusedEntryName(name); !why.isEmpty())
            zipFail(why);
        std::optional<mode_t> unixMode;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za.get(), index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK)
                zipFail(QStringLiteral("symbolický odkaz: ") + name);
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                zipFail(QStringLiteral("špeciálny súbor: ") + name);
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
            if (!archiveFolders.contains(path)) {
                archiveFolders.insert(path);
                folderOrder.push_back(path);
            }
        }
        if (fileName.isEmpty())
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) != 0)
            zipFail(name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(za.get())));
        if (!(st.valid & ZIP_STAT_SIZE))
            zipFail(name + QStringLiteral(": neznáma dĺžka"));
        total += st.size;
        if (total > quint64(settings.maxUnpackedBytes))
            zipFail(QStringLiteral("rozbalený obsah je väčší ako %1 bajtov").arg(settings.maxUnpackedBytes));
        Step s;
        s.folder = path;
        s.name = QFile::encodeName(fileName);
        s.index = index;
        s.mode = unixMode.value_or(0);
        const QByteArray full = path.isEmpty() ? s.name : path + '/' + s.name;
        if (auto found = stepOf.find(full); found != stepOf.end())
            j.steps[*found] = s;
        else {
            stepOf.insert(full, j.steps.size());
            j.steps.push_back(s);
        }
    }
    for (const Step& s : j.steps)
        if (archiveFolders.contains(s.folder.isEmpty() ? s.name : s.folder + '/' + s.name))
            zipFail(QFile::decodeName(s.folder.isEmpty() ? s.name : s.folder + '/' + s.name) +
                    QStringLiteral(": položka je súbor aj adresár"));

    Fd root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        zipFail(folder + QStringLiteral(": ") + systemError(errno));
    struct statvfs vfs {};
    if (::fstatvfs(root.get(), &vfs) == 0 && total > quint64(vfs.f_bavail) * vfs.f_frsize)
        zipFail(QStringLiteral("nedostatok miesta: treba %1 bajtov, voľných %2")
                    .arg(total)
                    .arg(quint64(vfs.f_bavail) * vfs.f_frsize));
    if (existsAt(root.get(), kJournal))
        zipFail(folder + QStringLiteral(": v adresári prebieha iná aktualizácia"));

    // Every place an entry goes, before the first write.
    Folders folders(root.get());
    auto writable = [&](int fd, const char* name, const QString& shown) {
        if (::faccessat(fd, name, W_OK | X_OK, AT_EACCESS) != 0)
            zipFail(shown + QStringLiteral(": ") + systemError(errno));
    };
    writable(root.get(), ".", folder);
    QSet<QByteArray> toMake;
    for (const QByteArray& f : folderOrder) {
        const qsizetype slash = f.lastIndexOf('/');
        const QByteArray parent = slash < 0 ? QByteArray() : f.left(slash);
        if (toMake.contains(parent)) {
            toMake.insert(f);
            j.dirs.push_back(f);
            continue;
        }
        const int pfd = folders.open(parent);
        const QByteArray c = f.mid(slash + 1);
        struct stat st {};
        if (pfd < 0 || ::fstatat(pfd, c.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            toMake.insert(f);
            j.dirs.push_back(f);
        } else if (S_ISLNK(st.st_mode))
            zipFail(QFile::decodeName(f) + QStringLiteral(": nie je adresár (symbolický odkaz)"));
        else if (!S_ISDIR(st.st_mode))
            zipFail(QFile::decodeName(f) + QStringLiteral(": na mieste adresára je súbor"));
        else
            writable(pfd, c.constData(), QFile::decodeName(f));
    }
    const QByteArray pid = QByteArray::number(::getpid());
    const QByteArray targetName = replaced ? QFile::encodeName(replaced->name) : QByteArray();
    for (size_t i = 0; i < j.steps.size(); ++i) {
        Step& s = j.steps[i];
        s.part = '.' + s.name + ".zeq-part-" + pid + '-' + QByteArray::number(qulonglong(i));
        const mode_t archiveMode = s.mode;
        s.mode = archiveMode ? archiveMode : 0644;
        if (toMake.contains(s.folder))
            continue;
        struct stat old {};
        const int fd = folders.open(s.folder);
        if (fd < 0 || ::fstatat(fd, s.name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!archiveMode && replaced && s.folder.isEmpty() && s.name == targetName)
                s.mode = replaced->mode & 0777;
        } else if (S_ISDIR(old.st_mode)) {
            zipFail(pathOf(folder, s) + QStringLiteral(": na mieste súboru je adresár"));
        } else {
            if (!archiveMode && S_ISREG(old.st_mode))
                s.mode = old.st_mode & 0777;
            const bool isTarget =
                replaced && !replaced->setAside.isEmpty() && s.folder.isEmpty() && s.name == targetName;
            s.backup = isTarget ? QFile::encodeName(replaced->setAside)
                                : '.' + s.name + ".zeq-old-" + pid + '-' + QByteArray::number(qulonglong(i));
            if (isTarget)
                j.setAside = s.backup;
        }
    }

    // The journal is in place (whole, under its lock) before the first write of the unpack.
    ::unlinkat(root.get(), kJournalNew, 0);
    Fd journal(::openat(root.get(), kJournalNew, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (journal.get() < 0 || ::flock(journal.get(), LOCK_EX) != 0)
        zipFail(folder + u'/' + QLatin1String(kJournalNew) + QStringLiteral(": ") + systemError(errno));
    const QByteArray text = j.text();
    if (::write(journal.get(), text.constData(), size_t(text.size())) != text.size() ||
        ::fsync(journal.get()) != 0 || ::renameat(root.get(), kJournalNew, root.get(), kJournal) != 0) {
        const int saved = errno;
        ::unlinkat(root.get(), kJournalNew, 0);
        zipFail(folder + u'/' + QLatin1String(kJournal) + QStringLiteral(": ") + systemError(saved));
    }
    ::fsync(root.get());
    probe("journal written", 0);

    auto takeBack = [&](const QString& why) {
        const int undone = rollBack(root.get(), folders, j, journal.get());
        ::unlinkat(root.get(), kJournal, 0);
        if (j.committed)
            DoLog(log.enabled, log.path,
                  why + QStringLiteral("; vrátených späť: %1 z %2 súborov").arg(undone).arg(j.steps.size()));
        zipFail(why);
    };
    for (const QByteArray& f : j.dirs)
        if (::mkdirat(root.get(), f.constData(), 0755) != 0)
            takeBack(QFile::decodeName(f) + QStringLiteral(": ") + systemError(errno));

    std::vector<char> buffer(64 * 1024);
    for (size_t i = 0; i < j.steps.size(); ++i) {
        const Step& s = j.steps[i];
        if (i % 64 == 0)
            processMessages();
        const int dirFd = folders.open(s.folder);
        if (dirFd < 0)
            takeBack(pathOf(folder, s) + QStringLiteral(": ") + systemError(errno));
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(za.get(), s.index, 0, &st);
        zip_file_t* zf = zip_fopen_index(za.get(), s.index, 0);
        if (!zf)
            takeBack(pathOf(folder, s) + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(za.get())));
        ::unlinkat(dirFd, s.part.constData(), 0);
        Fd out(
            ::openat(dirFd, s.part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            const int saved = errno;
            zip_fclose(zf);
            takeBack(pathOf(folder, s) + QStringLiteral(": ") + systemError(saved));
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
            for (zip_int64_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    failure = systemError(w < 0 ? errno : ENOSPC);
                    break;
                }
                done += w;
            }
            if (!failure.isEmpty())
                break;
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
            takeBack(pathOf(folder, s) + QStringLiteral(": ") + failure);
        probe("part written", int(i));
    }

    // The commit: one rename per entry.
    ::syncfs(root.get());
    appendMarker(journal.get(), "commit");
    j.committed = true;
    probe("commit marked", 0);
    for (size_t i = 0; i < j.steps.size(); ++i) {
        const Step& s = j.steps[i];
        const int dirFd = folders.open(s.folder);
        if (dirFd < 0 || ::renameat(dirFd, s.part.constData(), dirFd, s.name.constData()) != 0)
            takeBack(QStringLiteral("premenovanie na ") + pathOf(folder, s) + QStringLiteral(" zlyhalo: ") +
                     systemError(errno));
        probe("renamed", int(i));
    }
    ::syncfs(root.get());
    appendMarker(journal.get(), "done");
    j.done = true;
    probe("done marked", 0);
    cleanUp(folder, folders, j, replaced ? replaced->tempFolder : QString());
    ::unlinkat(root.get(), kJournal, 0);
}

} // namespace zeq::updater
