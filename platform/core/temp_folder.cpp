/*
 * Chooses the user's temporary folder: $TMPDIR as given, or else a per-user folder under /tmp that
 * is created if needed and checked before use.
 */
#include "platform/core/temp_folder.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace zeq {

bool isPrivateFolder(const QString& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link standing in for the folder fails the
    // directory test.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString userTempFolder() {
    const QByteArray env = qgetenv("TMPDIR");
    if (!env.isEmpty()) {
        QString t = QFile::decodeName(env);
        // Trailing slashes are cut but a lone "/" is kept, so "/var/tmp//" becomes "/var/tmp".
        while (t.size() > 1 && t.endsWith(u'/'))
            t.chop(1);
        return t;
    }
    const QString path = QStringLiteral("/tmp/zeq-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is accepted here, because the check below decides whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("dočasný adresár " + path.toStdString() +
                                 " sa nedá vytvoriť: " + std::strerror(errno));
    if (!isPrivateFolder(path))
        throw std::runtime_error("dočasný adresár " + path.toStdString() +
                                 " nie je súkromný adresár tohto používateľa");
    return path;
}

} // namespace zeq
