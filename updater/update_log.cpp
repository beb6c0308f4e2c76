#include "updater/update_log.h"

#include "updater/update_fd.h"
#include "updater/update_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeq::updater {

QString logTimeStamp(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           when.time().toString(timeFormat.trimmed());
}

bool sayOnceOnStderr(const QString& key, const QString& text) {
    static QSet<QString> said;
    static std::mutex lock;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (said.contains(key))
            return false;
        said.insert(key);
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return true;
}

namespace {

// Each refused log is said once per process.
void sayRefusedOnce(const QString& path, const QString& why) {
    sayOnceOnStderr(QStringLiteral("log ") + path,
                    QStringLiteral("log aktualizácie ") + path + QStringLiteral(" sa nepoužije: ") + why);
}

} // namespace

void DoLog(bool AEnable, const QString& ALogPath, const QString& AMessage) {
    if (!AEnable)
        return;
    const QString line = logTimeStamp(now()) + QStringLiteral(": ") + AMessage + QStringLiteral("\r\n");
    const QString folder = QFileInfo(ALogPath).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    // In a shared temporary folder another user may have planted the name: a link is never
    // followed, and only a plain file of our own with no second name is appended to (the
    // elevated copy would otherwise write as root wherever the name leads).
    const int fd =
        ::open(QFile::encodeName(ALogPath).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    // Whatever keeps the log from being opened (a link, another user's name in a sticky folder,
    // a read-only or full disk) costs the log, never the update.
    if (fd < 0) {
        const int err = errno;
        sayRefusedOnce(ALogPath, err == ELOOP ? QStringLiteral("symbolický odkaz")
                                 : err == ENXIO || err == EISDIR
                                     ? QStringLiteral("nie je obyčajný súbor")
                                     : QString::fromLocal8Bit(std::strerror(err)));
        return;
    }
    struct stat st {};
    QString refused;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refused = QStringLiteral("nie je obyčajný súbor");
    else if (st.st_uid != ::geteuid())
        refused = QStringLiteral("patrí inému používateľovi");
    else if (st.st_nlink != 1)
        refused = QStringLiteral("má viac mien");
    if (!refused.isEmpty()) {
        ::close(fd);
        sayRefusedOnce(ALogPath, refused);
        return;
    }
    if (!writeAll(fd, line.toUtf8())) {
        const int err = errno;
        ::close(fd);
        sayRefusedOnce(ALogPath, QString::fromLocal8Bit(std::strerror(err)));
        return;
    }
    ::close(fd);
}

} // namespace zeq::updater
