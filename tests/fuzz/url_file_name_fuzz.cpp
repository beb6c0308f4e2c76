// links: zeq_updater zeq_platform_core
// Any address must give a local file name that is either refused (empty, "." or "..") or one plain
// name that, joined to the temporary folder, stays directly inside it.
#include "updater/update_paths.h"

#include <QDir>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString name = zeq::updater::fileNameFromURL(url);
    if (!zeq::updater::isUsableFileName(name))
        return 0;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char('?')))
        __builtin_trap();
    const QString folder = QStringLiteral("/tmp/zeq-update");
    const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (QFileInfo(joined).path() != folder)
        __builtin_trap();
    if (!url.endsWith(name))
        __builtin_trap();
    return 0;
}
