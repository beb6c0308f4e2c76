#pragma once
// A file descriptor closed when it goes out of scope; reading one to its end, writing all of a
// buffer to one.
#include <QByteArray>

#include <cerrno>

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

// Everything from the descriptor's position to its end (what was read before an error).
inline QByteArray readAll(int fd) {
    QByteArray text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, n);
    return text;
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
