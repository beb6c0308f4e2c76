#include "giskit/gis_file_commit.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TGIS_CommitHook& commitHook() {
    static TGIS_CommitHook hook;
    return hook;
}

bool nameTaken(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

bool renameFile(const QString& from, const QString& to, int& err) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    err = errno;
    return false;
}

} // namespace

void GisRaiseFileWrite(const QString& path, int err) {
    if (err == 0)
        err = EIO;
    throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, path, err, QString::fromLocal8Bit(std::strerror(err)));
}

int GisOpenExclusive(const QString& path, bool readWrite) {
    return ::open(QFile::encodeName(path).constData(),
                  (readWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

void GisReplaceFiles(const std::vector<TGIS_FileReplace>& files) {
    std::vector<const TGIS_FileReplace*> backedUp, placed;
    const auto rollBack = [&](const QString& path, int err) {
        for (const TGIS_FileReplace* f : placed)
            QFile::remove(f->target);
        int ignored = 0;
        for (const TGIS_FileReplace* f : backedUp)
            renameFile(GetBackupName(f->target), f->target, ignored);
        for (const TGIS_FileReplace& f : files)
            QFile::remove(f.temporary);
        GisRaiseFileWrite(path, err);
    };
    for (const TGIS_FileReplace& f : files)
        if (QFileInfo(f.target).isDir())
            rollBack(f.target, EISDIR);
    // All old files go to their backups first, then the new ones come: a failure half-way is
    // undone from the backups.
    for (const TGIS_FileReplace& f : files) {
        if (!nameTaken(f.target))
            continue;
        const QString backup = GetBackupName(f.target);
        QFile::remove(backup);
        int err = 0;
        if (!renameFile(f.target, backup, err))
            rollBack(f.target, err);
        backedUp.push_back(&f);
    }
    for (const TGIS_FileReplace& f : files) {
        int err = 0;
        if (!renameFile(f.temporary, f.target, err))
            rollBack(f.target, err);
        placed.push_back(&f);
    }
}

void GisSetCommitHook(TGIS_CommitHook hook) {
    commitHook() = std::move(hook);
}

void GisCommitStep(const char* step, const QString& path) {
    if (commitHook())
        commitHook()(step, path);
}
