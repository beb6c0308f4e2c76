#include "updater/update_archive.h"

#include "updater/update_checksum.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zeq::updater {
namespace {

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

// One file entry on its way: written to tmpName in its folder, renamed to name at the end.
struct PendingFile {
    int dirFd;
    QByteArray tmpName;
    QByteArray name;
};

// The state of one unpack: the folders entered (by path relative to the unpack folder), the
// folders it created and the temporary files it wrote, so that a failure can take them back.
class Unpack {
public:
    Unpack(QString archive, const QString& folder) : archive_(std::move(archive)) {
        rootFd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd_ < 0)
            fail(folder + QStringLiteral(": ") + systemError(errno));
    }
    ~Unpack() {
        for (const PendingFile& p : pending_)
            ::unlinkat(p.dirFd, p.tmpName.constData(), 0);
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            ::unlinkat(it->first, it->second.constData(), AT_REMOVEDIR);
        for (const auto& [path, fd] : dirs_)
            ::close(fd);
        if (rootFd_ >= 0)
            ::close(rootFd_);
    }
    Unpack(const Unpack&) = delete;
    Unpack& operator=(const Unpack&) = delete;

    [[noreturn]] void fail(const QString& why) const { throwZipError(archive_, why); }

    // The descriptor of a folder below the unpack folder, made when missing; a component that is
    // a symbolic link or no folder fails.
    int enter(const QStringList& components) {
        int fd = rootFd_;
        QString path;
        for (const QString& c : components) {
            path += c + u'/';
            auto found = dirs_.find(path);
            if (found != dirs_.end()) {
                fd = found->second;
                continue;
            }
            const QByteArray name = QFile::encodeName(c);
            if (::mkdirat(fd, name.constData(), 0755) == 0)
                created_.emplace_back(fd, name);
            else if (errno != EEXIST)
                fail(path + QStringLiteral(": ") + systemError(errno));
            const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                fail(path + QStringLiteral(": nie je adresár (") + systemError(errno) + u')');
            dirs_.emplace(path, sub);
            fd = sub;
        }
        return fd;
    }

    void addPending(PendingFile p) { pending_.push_back(std::move(p)); }

    // Every temporary file renamed onto its name.
    void commit() {
        while (!pending_.empty()) {
            const PendingFile p = pending_.front();
            if (::renameat(p.dirFd, p.tmpName.constData(), p.dirFd, p.name.constData()) != 0)
                fail(QFile::decodeName(p.name) + QStringLiteral(": ") + systemError(errno));
            pending_.erase(pending_.begin());
        }
        created_.clear(); // the folders stay
    }

private:
    QString archive_;
    int rootFd_ = -1;
    std::map<QString, int> dirs_;
    std::vector<std::pair<int, QByteArray>> created_;
    std::vector<PendingFile> pending_;
};

// The standard CRC-32 over CRC32Table (the CRC the archive stores for each entry).
uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t n) {
    for (size_t i = 0; i < n; ++i)
        crc = CRC32Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

struct EntryInfo {
    QString name;
    QStringList folders; // components of the folders above the file
    QString fileName;    // empty for a folder entry
    std::optional<mode_t> unixMode;
};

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

void unzipInto(const QString& archive, const QString& folder,
               const std::optional<ReplacedFileMode>& replaced) {
    int err = 0;
    ZipHandle za(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    auto zipFail = [&archive](const QString& why) { throwZipError(archive, why); };
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        zipFail(why);
    }

    // Every name is checked before anything is written.
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    std::vector<EntryInfo> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            zipFail(QString::fromUtf8(zip_strerror(za.get())));
        EntryInfo e;
        e.name = QString::fromUtf8(raw);
        if (const QString why = refusedEntryName(e.name); !why.isEmpty())
            zipFail(why);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za.get(), static_cast<zip_uint64_t>(i), 0, &opsys,
                                             &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK)
                zipFail(QStringLiteral("symbolický odkaz: ") + e.name);
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                zipFail(QStringLiteral("špeciálny súbor: ") + e.name);
            if ((mode & 0777) != 0)
                e.unixMode = mode & 0777; // without setuid, setgid and sticky
        }
        QStringList parts = e.name.split(u'/', Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        if (!e.name.endsWith(u'/') && !parts.isEmpty())
            e.fileName = parts.takeLast();
        e.folders = parts;
        entries.push_back(std::move(e));
    }

    Unpack unpack(archive, folder);
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const EntryInfo& e = entries[static_cast<size_t>(i)];
        const int dirFd = unpack.enter(e.folders);
        if (e.fileName.isEmpty())
            continue;
        const QByteArray name = QFile::encodeName(e.fileName);
        mode_t mode = 0644;
        struct stat old {};
        const bool exists = ::fstatat(dirFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISDIR(old.st_mode))
            unpack.fail(e.name + QStringLiteral(": na mieste súboru je adresár"));
        if (e.unixMode)
            mode = *e.unixMode;
        else if (exists && S_ISREG(old.st_mode))
            mode = old.st_mode & 0777;
        else if (replaced && e.folders.isEmpty() && e.fileName == replaced->name)
            mode = replaced->mode & 0777;

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            unpack.fail(e.name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(za.get())));
        zip_file_t* zf = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0);
        if (!zf)
            unpack.fail(e.name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(za.get())));

        PendingFile p{
            dirFd, "." + name + ".zeq-part-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(i),
            name};
        ::unlinkat(dirFd, p.tmpName.constData(), 0);
        const int fd = ::openat(dirFd, p.tmpName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            zip_fclose(zf);
            unpack.fail(e.name + QStringLiteral(": ") + systemError(errno));
        }
        unpack.addPending(p);
        uint32_t crc = 0xFFFFFFFFu;
        zip_uint64_t total = 0;
        QString failure;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                failure = QString::fromUtf8(zip_file_strerror(zf));
                break;
            }
            if (n == 0)
                break;
            crc = crc32Update(crc, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<size_t>(n));
            total += static_cast<zip_uint64_t>(n);
            for (zip_int64_t done = 0; done < n;) {
                const ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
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
        if (failure.isEmpty() && (st.valid & ZIP_STAT_SIZE) && total != st.size)
            failure = QStringLiteral("nesprávna dĺžka");
        if (failure.isEmpty() && ::fchmod(fd, mode) != 0)
            failure = systemError(errno);
        if (failure.isEmpty() && ::fsync(fd) != 0)
            failure = systemError(errno);
        if (::close(fd) != 0 && failure.isEmpty())
            failure = systemError(errno);
        if (!failure.isEmpty())
            unpack.fail(e.name + QStringLiteral(": ") + failure);
    }
    unpack.commit();
}

} // namespace zeq::updater
