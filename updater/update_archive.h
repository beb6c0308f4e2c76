#pragma once
// Unpacking one ZIP archive (libzip) into a folder, safely:
// - every entry name is checked before anything is written: an absolute name, a drive prefix, a
//   backslash, a ".." component or a symbolic link (or any other special file) refuses the whole
//   archive;
// - folders are entered without following symbolic links, so nothing lands outside the folder;
// - each file is written to a temporary file beside its destination and checked against its CRC;
//   only when every entry checked out are the temporary files renamed over the old ones, so a
//   corrupt or interrupted archive never leaves a truncated file or writes into a program image;
// - modes: an entry made on Unix keeps its permission bits without setuid, setgid and sticky;
//   otherwise the mode of the file it replaces; otherwise 0644.
#include <QString>

#include <optional>
#include <stdexcept>

#include <sys/types.h>

namespace zeq::updater {

// The ZIP reader's error: the archive cannot be unpacked.
class EZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The mode of a file that was moved away before the unpack (the set-aside program), for the entry
// that takes its name in the top folder.
struct ReplacedFileMode {
    QString name; // file name in the unpack folder
    mode_t mode = 0644;
};

// Unpacks the whole archive into folder (which must exist), replacing files. Throws EZipError;
// then no file of the folder has been replaced and the temporary files are gone.
void unzipInto(const QString& archive, const QString& folder,
               const std::optional<ReplacedFileMode>& replaced = std::nullopt);

// The reason an entry name is refused, or empty when it is acceptable.
QString refusedEntryName(const QString& name);

} // namespace zeq::updater
