/*
 * Embeds the build version, parsed at compile time from ZEQ_VERSION, as an ELF note, and reads
 * such a note back from any ELF file. readFileVersionNote maps or reads the whole file, checks the
 * ELF identification, and picks 32- or 64-bit headers and whether to byte-swap. scanSections then
 * walks the section headers and hands each SHT_NOTE section to findNote, which walks its notes.
 * Every offset is bounds-checked against the file's bytes before it is read.
 */
#include "platform/core/file_version.h"

#include <QFile>

#include <array>
#include <cstring>
#include <mutex>

#include <elf.h>
#include <unistd.h>

namespace zeq {
namespace {

// "1.2.3.4" at compile time; missing or unreadable parts are 0.
constexpr std::array<uint32_t, 4> parseVersion(const char* text) {
    // Non-digits other than '.' are skipped. Each part is kept to 16 bits: "1.2.3" gives
    // {1,2,3,0}, and "65537" gives 1. Parts after the fourth are ignored.
    std::array<uint32_t, 4> parts{};
    size_t part = 0;
    for (const char* p = text; *p && part < 4; ++p) {
        if (*p == '.')
            ++part;
        else if (*p >= '0' && *p <= '9')
            parts[part] = (parts[part] * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFF;
    }
    return parts;
}

constexpr std::array<uint32_t, 4> kBuilt = parseVersion(ZEQ_VERSION);

struct alignas(4) VersionNote {
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    char name[4];
    uint32_t ms;
    uint32_t ls;
};

// The section name starting with ".note" makes the assembler give it the note type.
// alignas keeps the compiler from raising the alignment of larger globals, which readelf rejects.
[[gnu::section(".note.zeq.version"), gnu::used, gnu::retain]] alignas(4) const VersionNote kVersionNote = {
    4, 8, 1, {'Z', 'E', 'Q', '\0'}, kBuilt[0] << 16 | kBuilt[1], kBuilt[2] << 16 | kBuilt[3]};

// Note name and descriptor sizes are padded to 4 bytes: 5 becomes 8, 4 stays 4.
constexpr size_t align4(size_t v) {
    return (v + 3) & ~size_t(3);
}

template <typename T> bool readAt(const QByteArray& data, uint64_t offset, T& out) {
    // Checks the offset first so that size minus offset cannot wrap around.
    if (offset > static_cast<uint64_t>(data.size()) ||
        sizeof(T) > static_cast<uint64_t>(data.size()) - offset)
        return false;
    std::memcpy(&out, data.constData() + offset, sizeof(T));
    return true;
}

uint32_t swap32(uint32_t v) {
    return __builtin_bswap32(v);
}

// Walks the notes of one section's bytes.
std::optional<FileVersionNumbers> findNote(const QByteArray& data, uint64_t offset, uint64_t size,
                                           bool swap) {
    const uint64_t end = offset + size;
    // Rejects a section whose offset plus size wraps or runs past the file.
    if (end < offset || end > static_cast<uint64_t>(data.size()))
        return std::nullopt;
    uint64_t at = offset;
    while (at + 12 <= end) {
        uint32_t header[3];
        std::memcpy(header, data.constData() + at, 12);
        if (swap)
            for (uint32_t& h : header)
                h = swap32(h);
        const uint64_t nameAt = at + 12;
        const uint64_t descAt = nameAt + align4(header[0]);
        const uint64_t next = descAt + align4(header[1]);
        // Requiring next > at stops the loop on wrapped sizes and keeps every read before next
        // inside the section.
        if (next > end || next <= at)
            return std::nullopt;
        // With a name size of 4 and a descriptor size of 8, the 4-byte name compare (including its
        // NUL) and the 8-byte copy both lie before next, which is already checked.
        if (header[0] == 4 && header[1] == 8 && header[2] == 1 &&
            std::memcmp(data.constData() + nameAt, "ZEQ", 4) == 0) {
            uint32_t words[2];
            std::memcpy(words, data.constData() + descAt, 8);
            if (swap)
                for (uint32_t& w : words)
                    w = swap32(w);
            return FileVersionNumbers{words[0], words[1]};
        }
        at = next;
    }
    return std::nullopt;
}

template <typename Ehdr, typename Shdr>
std::optional<FileVersionNumbers> scanSections(const QByteArray& data, bool swap) {
    Ehdr eh;
    if (!readAt(data, 0, eh))
        return std::nullopt;
    auto fix16 = [swap](uint16_t v) { return swap ? __builtin_bswap16(v) : v; };
    auto fix32 = [swap](uint32_t v) { return swap ? swap32(v) : v; };
    // Section offsets and sizes are 32-bit in ELF32 and 64-bit in ELF64, so the swap width follows
    // the field's size.
    auto fixOff = [swap](auto v) {
        if constexpr (sizeof(v) == 8)
            return swap ? __builtin_bswap64(v) : v;
        else
            return swap ? swap32(v) : v;
    };
    const uint64_t shoff = fixOff(eh.e_shoff);
    const uint16_t shnum = fix16(eh.e_shnum);
    const uint16_t shentsize = fix16(eh.e_shentsize);
    // A section entry size smaller than the structure would make readAt read across entries.
    // Offset 0 means the file has no section table.
    if (shoff == 0 || shentsize < sizeof(Shdr))
        return std::nullopt;
    for (uint16_t i = 0; i < shnum; ++i) {
        Shdr sh;
        if (!readAt(data, shoff + uint64_t(i) * shentsize, sh))
            return std::nullopt;
        if (fix32(sh.sh_type) != SHT_NOTE)
            continue;
        // The first matching note in any note section wins.
        if (auto found = findNote(data, fixOff(sh.sh_offset), fixOff(sh.sh_size), swap))
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersionNumbers> readFileVersionNote(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Program files are small enough to map whole; map() avoids copying.
    const qint64 size = f.size();
    // Anything shorter than the smaller ELF header cannot hold a section table.
    if (size < static_cast<qint64>(sizeof(Elf32_Ehdr)))
        return std::nullopt;
    uchar* mapped = f.map(0, size);
    // fromRawData borrows the mapping without copying. The mapping stays valid while f is open,
    // which is until this function returns. readAll is the fallback when mapping fails.
    const QByteArray data =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size) : f.readAll();
    if (data.size() < EI_NIDENT || std::memcmp(data.constData(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    const unsigned char cls = static_cast<unsigned char>(data[EI_CLASS]);
    const unsigned char enc = static_cast<unsigned char>(data[EI_DATA]);
    const bool littleHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (enc != ELFDATA2LSB && enc != ELFDATA2MSB)
        return std::nullopt;
    // Swap when the file's byte order differs from the host's.
    const bool swap = (enc == ELFDATA2LSB) != littleHost;
    if (cls == ELFCLASS64)
        return scanSections<Elf64_Ehdr, Elf64_Shdr>(data, swap);
    if (cls == ELFCLASS32)
        return scanSections<Elf32_Ehdr, Elf32_Shdr>(data, swap);
    return std::nullopt;
}

QString fileVersion(const QString& fileName) {
    const auto n = readFileVersionNote(fileName);
    if (!n)
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(n->mostSignificant >> 16)
        .arg(n->mostSignificant & 0xFFFF)
        .arg(n->leastSignificant >> 16)
        .arg(n->leastSignificant & 0xFFFF);
}

QString runningProgramFile() {
    static std::once_flag once;
    static QString path;
    // readlink does not NUL-terminate, so only n bytes are used. On failure the path stays empty,
    // and fileVersion of it yields empty.
    std::call_once(once, [] {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0)
            path = QString::fromLocal8Bit(buf, n);
    });
    return path;
}

QString ownFileVersion() {
    return fileVersion(runningProgramFile());
}

FileVersionNumbers builtFileVersion() {
    // Reads the embedded note object itself, so the returned numbers are exactly those written
    // into this file.
    return {kVersionNote.ms, kVersionNote.ls};
}

} // namespace zeq
