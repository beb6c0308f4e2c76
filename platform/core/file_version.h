#pragma once
// The "file version" of a program file. Every program of the suite carries its four-part build
// version (CMake's project VERSION) in an ELF note: section ".note.zeq.version", owner "ZEQ",
// type 1, two 32-bit words, major<<16|minor and build<<16|revision. Linking anything of
// file_version.cpp embeds the note, so a program that reads its own version always has one.
#include <QString>

#include <cstdint>
#include <optional>

namespace zeq {

struct FileVersionNumbers {
    uint32_t mostSignificant = 0;  // major << 16 | minor
    uint32_t leastSignificant = 0; // build << 16 | revision
};

// The note's numbers read from an ELF file; empty when the file cannot be read, is no ELF file or
// carries no note.
std::optional<FileVersionNumbers> readFileVersionNote(const QString& fileName);

// "major.minor.build.revision" from the note, or empty.
QString fileVersion(const QString& fileName);

// The running program's file (read once from the process's own link and kept, since the file
// may be renamed while the program runs) and its version.
QString runningProgramFile();
QString ownFileVersion();

// The numbers this build embeds.
FileVersionNumbers builtFileVersion();

} // namespace zeq
