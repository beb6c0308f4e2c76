#pragma once
// The updater's own 32-bit file checksum and the other tests of one installed file. The checksum
// uses the standard CRC-32 table but adds each step to the running value instead of replacing
// it, so it is not the standard CRC-32; the servers' control files hold values made by this rule.
#include <QString>

#include <array>
#include <cstdint>

namespace zeq::updater {

extern const std::array<uint32_t, 256> CRC32Table; // reflected polynomial 0xEDB88320

// One step: crc + ((crc >> 8) XOR table[(crc XOR b) AND 0xFF]), modulo 2^32.
uint32_t CRC32(uint8_t b, uint32_t crc);
uint32_t CRCEnd(uint32_t crc);

// The checksum of a file's bytes as a signed 32-bit number. A path that is no regular file gives
// 0 and clears AFileExists (the caller sets it before); a file that cannot be read counts as
// existing, with the checksum of the bytes read (0 for none).
int32_t GetChecksumOfFile(const QString& Filename, bool& AFileExists);

// The size in bytes (capped at the largest 32-bit number), or -1 when no regular file is there.
int32_t GetFileSizeByPath(const QString& AFileName);

// The file version from the program file's version note, or empty.
QString GetFileVersion(const QString& AFileName);

} // namespace zeq::updater
