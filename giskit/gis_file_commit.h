#pragma once
// How an export puts its output in place: temporary files created exclusively (a name already taken,
// a symlink planted there included, is never opened or followed: the next free name is used), the
// write failure reported one way (the path and the system's reason), and a set of files replacing
// the old set with the old files kept as backups and put back when a step fails.
#include <QString>
#include <functional>
#include <vector>

// Raises the kit's file-write error for path with the system's reason of err (EIO when 0).
[[noreturn]] void GisRaiseFileWrite(const QString& path, int err);

// Opens a new file for writing with O_CREAT|O_EXCL|O_NOFOLLOW; the descriptor, or -1 with errno.
int GisOpenExclusive(const QString& path, bool readWrite = false);

// The first of base, base + "1", base + "2", ... for which no file base + suffix of suffixes exists
// (symlinks count, dangling or not). With a single empty suffix the name itself is tested.
QString GisFreeTemporaryName(const QString& base, const std::vector<QString>& suffixes = {QString()});

// Creates the temporary file of path (GetTemporaryName, or a free name beside it) exclusively and
// returns its descriptor; name receives the name. Raises the file-write error when it cannot.
int GisCreateTemporary(const QString& path, QString& name);

// One file of an output set: the complete temporary file and the name it takes.
struct TGIS_FileReplace {
    QString temporary;
    QString target;
};

// Puts the temporaries in place of their targets: each existing target is first renamed to its
// backup (GetBackupName), then every temporary is renamed to its target. When a step fails, the
// files moved so far go back (targets from their backups), the temporaries are removed and the
// file-write error names the file and the reason. An output path that is a folder is refused.
void GisReplaceFiles(const std::vector<TGIS_FileReplace>& files);

// Test hook: called with "written" when the temporary files are complete (the last moment at which
// an export may still stop and leave the old files), with "replaced" when the new files are in
// place. None by default.
using TGIS_CommitHook = std::function<void(const char* step, const QString& path)>;
void GisSetCommitHook(TGIS_CommitHook hook);
void GisCommitStep(const char* step, const QString& path);
