#pragma once
// A file descriptor closed when it goes out of scope, a folder's entries read through one; reading
// one to its end, writing all of a buffer to one.
#include <QByteArray>

#include <cerrno>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zeq::updater {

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

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

// The entries of the folder open as dirFd, read on a descriptor of their own (closed with the
// stream); empty (errno set) when it cannot be opened.
inline DirStream openDirStream(int dirFd) {
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return nullptr;
    DirStream d(::fdopendir(own));
    if (!d) {
        const int saved = errno;
        ::close(own);
        errno = saved;
    }
    return d;
}

// Everything from the descriptor's position to its end, again after an interruption; empty
// (errno set) when a read fails.
inline std::optional<QByteArray> readAll(int fd) {
    QByteArray text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buf, n);
    }
}

// Writes all of bytes, again after an interruption; false (errno set, ENOSPC for a write that
// makes no progress) when that fails.
inline bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace zeq::updater
