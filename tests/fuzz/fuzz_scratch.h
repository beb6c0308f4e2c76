#pragma once
// A scratch folder for fuzz targets that hand their input to code reading files: on tmpfs when the
// machine has one, removed when the target ends.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

inline QTemporaryDir& fuzzScratchFolder() {
    static QTemporaryDir dir(
        (QFileInfo::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/zeq_fuzz-XXXXXX"));
    return dir;
}

// Writes the bytes to name in the scratch folder and returns its path.
inline QString fuzzScratchFile(const QString& name, const char* data, size_t size) {
    const QString path = fuzzScratchFolder().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        __builtin_trap();
    return path;
}
