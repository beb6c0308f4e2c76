#include "formats/gis_shp_io.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

thread_local GisShpWriteCheck* current = nullptr;

// The path of every file opened through the hooks, for the messages.
std::mutex pathsMutex;
std::unordered_map<const void*, QString>& openPaths() {
    static std::unordered_map<const void*, QString> paths;
    return paths;
}

QString pathOf(SAFile file) {
    std::lock_guard lock(pathsMutex);
    auto it = openPaths().find(file);
    return it == openPaths().end() ? QString() : it->second;
}

void fail(SAFile file, int errorCode) {
    if (current)
        current->noteFailure(pathOf(file), errorCode != 0 ? errorCode : EIO);
}

SAFile hookOpen(const char* filename, const char* access) {
    FILE* f = std::fopen(filename, access);
    if (f) {
        std::lock_guard lock(pathsMutex);
        openPaths()[f] = QFile::decodeName(filename);
    }
    return reinterpret_cast<SAFile>(f);
}

SAOffset hookRead(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    return std::fread(p, size, nmemb, reinterpret_cast<FILE*>(file));
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    if (!file)
        return 0; // shapelib writes the .cpg without looking whether it opened
    if (size == 0 || nmemb == 0)
        return nmemb;
    const SAOffset n = std::fwrite(p, size, nmemb, reinterpret_cast<FILE*>(file));
    if (n < nmemb && size > 0)
        fail(file, errno);
    return n;
}

// A seek writes out the buffer first: its failure is a failed write.
SAOffset hookSeek(SAFile file, SAOffset offset, int whence) {
    const int r = std::fseek(reinterpret_cast<FILE*>(file), long(offset), whence);
    if (r != 0)
        fail(file, errno);
    return SAOffset(r);
}

SAOffset hookTell(SAFile file) {
    return SAOffset(std::ftell(reinterpret_cast<FILE*>(file)));
}

int hookFlush(SAFile file) {
    const int r = std::fflush(reinterpret_cast<FILE*>(file));
    if (r != 0)
        fail(file, errno);
    return r;
}

int hookClose(SAFile file) {
    if (!file)
        return EOF;
    QString path;
    {
        std::lock_guard lock(pathsMutex);
        auto it = openPaths().find(file);
        if (it != openPaths().end()) {
            path = it->second;
            openPaths().erase(it);
        }
    }
    errno = 0;
    const int r = std::fclose(reinterpret_cast<FILE*>(file));
    if (r != 0 && current)
        current->noteFailure(path, errno != 0 ? errno : EIO);
    return r;
}

int hookRemove(const char* filename) {
    return std::remove(filename);
}

void hookError(const char*) {
    // shapelib's own messages; the failed call's result and the noted system error tell the caller.
}

QString systemText(int errorCode) {
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

} // namespace

GisShpWriteCheck::GisShpWriteCheck() : previous_(current) {
    SASetupDefaultHooks(&hooks_);
    hooks_.FOpen = hookOpen;
    hooks_.FRead = hookRead;
    hooks_.FWrite = hookWrite;
    hooks_.FSeek = hookSeek;
    hooks_.FTell = hookTell;
    hooks_.FFlush = hookFlush;
    hooks_.FClose = hookClose;
    hooks_.Remove = hookRemove;
    hooks_.Error = hookError;
    current = this;
}

GisShpWriteCheck::~GisShpWriteCheck() {
    current = previous_;
}

void GisShpWriteCheck::noteFailure(const QString& path, int errorCode) {
    if (errorCode_ != 0)
        return;
    failedPath_ = path;
    errorCode_ = errorCode;
}

void GisShpWriteCheck::raiseIfFailed() const {
    if (errorCode_ != 0)
        throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, failedPath_, errorCode_, systemText(errorCode_));
}

void GisShpWriteCheck::raiseFor(const QString& path) {
    const int err = errno != 0 ? errno : EIO;
    throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, path, err, systemText(err));
}
