#include "updater/update_checksum.h"

#include "platform/core/file_version.h"

#include <QFile>

#include <limits>

#include <sys/stat.h>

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
    struct stat st {};
    if (!regularFile(Filename, st)) {
        AFileExists = false;
        return 0;
    }
    uint32_t v = 0xFFFFFFFFu;
    QFile f(Filename);
    if (f.open(QIODevice::ReadOnly)) {
        char block[4096];
        for (;;) {
            const qint64 n = f.read(block, sizeof block);
            for (qint64 i = 0; i < n; ++i)
                v = CRC32(static_cast<uint8_t>(block[i]), v);
            if (n < static_cast<qint64>(sizeof block))
                break;
        }
    }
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
    return fileVersion(AFileName);
}

} // namespace zeq::updater
