/*
 * Gives shapelib file hooks that report failures instead of ignoring them. Constructing a GisShpIo
 * fills its SAHooks with either the buffered hooks or the plain stdio ones and makes it the
 * thread's current check. The hooks send failures through fail() and messages through hookError to
 * that check, which keeps the first failure and up to 16 messages. The destructor restores the
 * check that was current before, so checks on one thread nest and must end in reverse order. Each
 * buffered file keeps one window of up to 1 MiB in memory, written back when a write or read
 * leaves it, or on flush or close.
 */
#include "formats/gis_shp_io.h"

#include "giskit/gis_file_commit.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The check that hooks on this thread report to; null means failures and messages are dropped.
thread_local GisShpIo* current = nullptr;
// Unlike current, this is one setting for all threads.
GisShpIo::WriteFault writeFault = nullptr;

// An error code of 0 becomes EIO, because failed() only counts a nonzero code.
void fail(const QString& path, int errorCode) {
    if (current)
        current->noteFailure(path, errorCode != 0 ? errorCode : EIO);
}

// One open file: a window of the file held in memory, written out when the position leaves it.
struct BufferedFile {
    // 1 MiB, the most a window holds and the size the buffer grows to on first use.
    static constexpr size_t kCapacity = size_t(1) << 20;
    int fd = -1;
    QString path;
    std::vector<char> buf;
    off_t winStart = 0; // file offset of buf[0]
    size_t winLen = 0;  // valid bytes in buf
    bool dirty = false;
    off_t pos = 0;
    bool failed = false;

    // A clean window still returns false after an earlier failed write, so a later flush or close
    // reports it.
    bool flush() {
        if (!dirty)
            return !failed;
        if (writeAt(buf.data(), winLen, winStart) < winLen)
            return false;
        dirty = false;
        return true;
    }
    // Writes n bytes at offset; what was written (less than n after a failure, which is noted).
    size_t writeAt(const char* p, size_t n, off_t offset) {
        // The test fault takes the place of the disk: nothing is written and 0 is returned.
        if (const int e = writeFault ? writeFault(path) : 0) {
            failed = true;
            fail(path, e);
            return 0;
        }
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(fd, p + done, n - done, offset + off_t(done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes would loop forever, so it counts as a full disk.
            if (w <= 0) {
                failed = true;
                fail(path, w < 0 ? errno : ENOSPC);
                return done;
            }
            done += size_t(w);
        }
        return done;
    }
    // The disk may not yet hold the dirty window; for example a 100-byte file with 50 unwritten
    // bytes at offset 100 gives 150.
    off_t size() {
        struct stat st {};
        const off_t onDisk = ::fstat(fd, &st) == 0 ? st.st_size : 0;
        return std::max(onDisk, winStart + off_t(winLen));
    }
    size_t write(const char* p, size_t n) {
        if (failed)
            return 0;
        // The write stays in memory when pos lies in the window or just past its end and the bytes
        // fit. For example, with winStart 0, winLen 10, pos 10 and n 4, the bytes go to
        // buf[10..13] and winLen becomes 14.
        const bool inside =
            pos >= winStart && pos <= winStart + off_t(winLen) && size_t(pos - winStart) + n <= kCapacity;
        if (!inside) {
            if (!flush())
                return 0;
            winStart = pos;
            winLen = 0;
            // A write bigger than the buffer goes straight to disk and leaves an empty window
            // after it.
            if (n > kCapacity) {
                const size_t done = writeAt(p, n, pos);
                pos += off_t(done);
                winStart = pos;
                return done;
            }
        }
        if (buf.size() < kCapacity)
            buf.resize(kCapacity);
        const size_t at = size_t(pos - winStart);
        std::memcpy(buf.data() + at, p, n);
        winLen = std::max(winLen, at + n);
        dirty = true;
        pos += off_t(n);
        return n;
    }
    size_t read(char* p, size_t n) {
        // Served from memory only when every byte asked for lies in the window's valid bytes.
        if (pos >= winStart && pos + off_t(n) <= winStart + off_t(winLen)) {
            std::memcpy(p, buf.data() + (pos - winStart), n);
            pos += off_t(n);
            return n;
        }
        // The dirty window is written first so that pread sees those bytes.
        if (!flush())
            return 0;
        // Reads over half the buffer skip it and leave the window as it was.
        if (n > kCapacity / 2) {
            const ssize_t r = ::pread(fd, p, n, pos);
            if (r < 0) {
                fail(path, errno);
                return 0;
            }
            pos += r;
            return size_t(r);
        }
        if (buf.size() < kCapacity)
            buf.resize(kCapacity);
        // The window is refilled from pos; near the end of the file fewer bytes than asked are
        // returned.
        winStart = pos;
        winLen = 0;
        ssize_t r;
        do
            r = ::pread(fd, buf.data(), kCapacity, pos);
        while (r < 0 && errno == EINTR);
        if (r < 0) {
            fail(path, errno);
            return 0;
        }
        winLen = size_t(r);
        const size_t got = std::min(n, winLen);
        std::memcpy(p, buf.data(), got);
        pos += off_t(got);
        return got;
    }
};

// An SAFile handle is the BufferedFile pointer itself.
BufferedFile* fileOf(SAFile f) {
    return reinterpret_cast<BufferedFile*>(f);
}

SAFile bufOpen(const char* filename, const char* access) {
    const QString path = QFile::decodeName(filename);
    // 'w' creates the file through GisOpenExclusive; otherwise '+' opens it read-write, else
    // read-only.
    const bool create = std::strchr(access, 'w') != nullptr;
    const bool update = std::strchr(access, '+') != nullptr;
    int fd;
    if (create)
        fd = GisOpenExclusive(path, true);
    else
        fd = ::open(filename, (update ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto* f = new BufferedFile;
    f->fd = fd;
    f->path = path;
    return reinterpret_cast<SAFile>(f);
}

SAOffset bufRead(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    if (size == 0 || nmemb == 0)
        return 0;
    // Whole items only: 10 bytes read with size 4 gives 2.
    return fileOf(file)->read(static_cast<char*>(p), size * nmemb) / size;
}

SAOffset bufWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    if (!file)
        return 0; // shapelib writes the .cpg without looking whether it opened
    // An empty write counts as complete.
    if (size == 0 || nmemb == 0)
        return nmemb;
    return fileOf(file)->write(static_cast<const char*>(p), size * nmemb) / size;
}

SAOffset bufSeek(SAFile file, SAOffset offset, int whence) {
    BufferedFile* f = fileOf(file);
    // SEEK_END goes through size(), so bytes still in the window count.
    off_t to = off_t(offset);
    if (whence == SEEK_CUR)
        to += f->pos;
    else if (whence == SEEK_END)
        to += f->size();
    if (to < 0)
        return -1;
    f->pos = to;
    return 0;
}

SAOffset bufTell(SAFile file) {
    return SAOffset(fileOf(file)->pos);
}

int bufFlush(SAFile file) {
    return fileOf(file)->flush() ? 0 : EOF;
}

int bufClose(SAFile file) {
    if (!file)
        return EOF;
    BufferedFile* f = fileOf(file);
    // The descriptor is closed even when the flush failed; only the first failure is kept.
    bool ok = f->flush();
    if (::close(f->fd) != 0) {
        fail(f->path, errno);
        ok = false;
    }
    delete f;
    return ok ? 0 : EOF;
}

// shapelib's default stdio road, with the same checks (a reference for the buffered one).
SAFile plainOpen(const char* filename, const char* access) {
    // Reading goes through fopen; creating opens exclusively and wraps the descriptor with fdopen.
    const bool create = std::strchr(access, 'w') != nullptr;
    if (!create)
        return reinterpret_cast<SAFile>(std::fopen(filename, access));
    const int fd = GisOpenExclusive(QFile::decodeName(filename), true);
    if (fd < 0)
        return nullptr;
    return reinterpret_cast<SAFile>(::fdopen(fd, "w+b"));
}

SAOffset plainWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    if (!file)
        return 0;
    if (size == 0 || nmemb == 0)
        return nmemb;
    const SAOffset n = std::fwrite(p, size, nmemb, reinterpret_cast<FILE*>(file));
    // The path is not known on this road, so the failure is noted without one.
    if (n < nmemb)
        fail(QString(), errno);
    return n;
}

int plainClose(SAFile file) {
    if (!file)
        return EOF;
    // Cleared so that a failing fclose that sets no errno is noted as EIO by fail().
    errno = 0;
    const int r = std::fclose(reinterpret_cast<FILE*>(file));
    if (r != 0)
        fail(QString(), errno);
    return r;
}

int hookRemove(const char* filename) {
    return std::remove(filename);
}

// shapelib's error lines go to the current check instead of being printed.
void hookError(const char* message) {
    if (current)
        current->noteMessage(message);
}

bool plainHooks = false;

} // namespace

void GisShpIo::setPlain(bool plain) {
    plainHooks = plain;
}

// previous_ keeps the check this one hides, for the destructor to restore.
GisShpIo::GisShpIo() : previous_(current) {
    // Starting from the defaults leaves shapelib's own read, seek, tell and flush on the plain
    // road.
    SASetupDefaultHooks(&hooks_);
    if (plainHooks) {
        hooks_.FOpen = plainOpen;
        hooks_.FWrite = plainWrite;
        hooks_.FClose = plainClose;
    } else {
        hooks_.FOpen = bufOpen;
        hooks_.FRead = bufRead;
        hooks_.FWrite = bufWrite;
        hooks_.FSeek = bufSeek;
        hooks_.FTell = bufTell;
        hooks_.FFlush = bufFlush;
        hooks_.FClose = bufClose;
    }
    hooks_.Remove = hookRemove;
    hooks_.Error = hookError;
    current = this;
}

GisShpIo::~GisShpIo() {
    current = previous_;
}

void GisShpIo::setWriteFault(WriteFault fault) {
    writeFault = fault;
}

void GisShpIo::noteFailure(const QString& path, int errorCode) {
    // Later failures are ignored, so the error raised names the first one.
    if (errorCode_ != 0)
        return;
    failedPath_ = path;
    errorCode_ = errorCode;
}

void GisShpIo::noteMessage(const char* text) {
    // At most 16 messages are kept.
    if (messages_.size() < 16)
        messages_ << QString::fromLocal8Bit(text);
}

void GisShpIo::raiseIfFailed() const {
    if (errorCode_ != 0)
        GisRaiseFileWrite(failedPath_, errorCode_);
}

void GisShpIo::raiseFor(const QString& path) {
    // Reads errno as it stands, so it must come right after the failed call.
    GisRaiseFileWrite(path, errno);
}
