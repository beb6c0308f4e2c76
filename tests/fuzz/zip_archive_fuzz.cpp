// links: zeq_updater zeq_platform_net zeq_platform_core
// Any bytes as a downloaded update archive, unpacked into a folder: it is unpacked or refused with
// the ZIP error, and nothing is ever written outside the folder (its sibling stays empty) nor left
// behind as a temporary entry file.
#include "updater/update_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct World {
    QTemporaryDir dir;
    QString archive, into, beside;
    World() {
        archive = dir.path() + QStringLiteral("/a/b/update.zip");
        into = dir.path() + QStringLiteral("/a/b/into");
        beside = dir.path() + QStringLiteral("/a/b/beside");
    }
};

bool anyFileBelow(const QString& folder, const QString& part) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.next().contains(part))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    QDir(world.into).removeRecursively();
    QDir(world.beside).removeRecursively();
    QDir().mkpath(world.into);
    QDir().mkpath(world.beside);
    {
        QFile f(world.archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        zeq::updater::unzipInto(world.archive, world.into);
    } catch (const zeq::updater::EZipError&) {
    }
    const QStringList top = QDir(world.dir.path() + QStringLiteral("/a/b"))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (top != QStringList({QStringLiteral("beside"), QStringLiteral("into"), QStringLiteral("update.zip")}))
        __builtin_trap();
    if (!QDir(world.beside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        __builtin_trap();
    if (anyFileBelow(world.into, QStringLiteral(".zeq-part-")))
        __builtin_trap();
    return 0;
}
