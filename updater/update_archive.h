#pragma once
// Unpacking one ZIP archive (libzip) into a folder, all or nothing, whatever kills the process:
// - the whole archive is checked before anything is written: entry names (an absolute name, a
//   drive prefix, a backslash, a ".." component, a symbolic link or another special file refuse
//   it), the number of entries and their unpacked size against the settings and the free space,
//   and every place an entry goes (a file where a folder must be and the other way round, folders
//   that are symbolic links, folders this process may not write);
// - a journal in the folder lists every step; each entry is written to a part file beside its
//   destination and checked against its CRC, an existing file is kept under a second hard link;
// - the commit is one rename per entry. A rename that fails takes back those done. A process
//   killed on the way leaves the journal, and recoverUnfinishedUpdate() (run when the updater
//   starts and before every apply) completes the commit or takes it back, so every destination
//   always holds its old or its new contents under its own name; the journal's own writes are
//   checked and synced, and a "commit" that cannot be written takes the unpack back;
// - modes: an entry made on Unix keeps its permission bits without setuid, setgid and sticky;
//   otherwise the mode of the file it replaces; otherwise 0644.
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

#include <sys/types.h>

namespace zeq::updater {

// The ZIP reader's error: the archive cannot be unpacked.
class EZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The target file that an apply sets aside: the entry of that name in the top folder keeps its
// mode, and the old file stays linked under setAside until it is moved into tempFolder.
struct ReplacedFileMode {
    QString name; // file name in the unpack folder
    mode_t mode = 0644;
    QString setAside;   // file name in the unpack folder; empty: none kept
    QString tempFolder; // where the set-aside file goes after the commit
};

// Where the steps of an unpack are logged.
struct UnpackLog {
    bool enabled = false;
    QString path;
};

// Unpacks the whole archive into folder (which must exist), replacing files. Throws EZipError;
// then every file of the folder holds what it held before and no file of the unpack remains.
void unzipInto(const QString& archive, const QString& folder,
               const std::optional<ReplacedFileMode>& replaced = std::nullopt, const UnpackLog& log = {});

// Completes or takes back an unpack of folder that was interrupted (its journal left behind) and
// removes part files of ours whose process is gone. An unpack still running (its journal locked)
// is left alone; a journal this user did not write, one that does not parse or one whose names
// leave the folder is moved aside, said once on stderr and in log; one of this user's that cannot
// be opened or read stays for the next start, said the same way. Returns what was done
// ("dokončená", "vrátená"), empty when there was nothing to do.
QString recoverUnfinishedUpdate(const QString& folder, const QString& tempFolder = {},
                                const UnpackLog& log = {});

// Whether folder still holds a journal (of a running unpack, or one that could not be moved).
bool unfinishedUpdateLeft(const QString& folder);

// rename(), and across file systems a copy that replaces the destination and then the unlink.
bool moveFile(const QString& from, const QString& to);

// The reason an entry name is refused, or empty when it is acceptable.
QString refusedEntryName(const QString& name);

} // namespace zeq::updater
