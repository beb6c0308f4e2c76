#include "updater/update_checksum.h"

#include "platform/core/file_version.h"

#include <QFile>

#include <limits>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeq::updater {
namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

bool regularFile(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

const std::array<uint32_t, 256> CRC32Table = makeTable();

uint32_t CRC32(uint8_t b, uint32_t crc) {
    return crc + ((crc >> 8) ^ CRC32Table[(crc ^ b) & 0xFF]);
}

uint32_t CRCEnd(uint32_t crc) {
    return ~crc;
}

int32_t GetChecksumOfFile(const QString& Filename, bool& AFileExists) {
    // Opened without waiting and checked on the open descriptor: a FIFO or device named by the
    // control file must not block the window thread.
    const int fd = ::open(QFile::encodeName(Filename).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        if (!regularFile(Filename, st))
            AFileExists = false;
        // A regular file that cannot be opened exists, with the checksum of nothing read.
        return AFileExists ? static_cast<int32_t>(CRCEnd(0xFFFFFFFFu)) : 0;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        AFileExists = false;
        return 0;
    }
    uint32_t v = 0xFFFFFFFFu;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        for (ssize_t i = 0; i < n; ++i)
            v = CRC32(static_cast<uint8_t>(block[i]), v);
        if (n < static_cast<ssize_t>(sizeof block))
            break;
    }
    ::close(fd);
    return static_cast<int32_t>(CRCEnd(v));
}

int32_t GetFileSizeByPath(const QString& AFileName) {
    struct stat st {};
    if (!regularFile(AFileName, st))
        return -1;
    if (st.st_size > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(st.st_size);
}

QString GetFileVersion(const QString& AFileName) {
    struct stat st {};
    if (!regularFile(AFileName, st))
        return {}; // a FIFO or device would block the reader
    return fileVersion(AFileName);
}

} // namespace zeq::updater
