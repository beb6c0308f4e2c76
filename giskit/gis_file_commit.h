#pragma once
// How an export puts its output in place: temporary files created exclusively (a name already taken,
// a symlink planted there included, is never opened or followed: the next free name is used), the
// write failure reported one way (the path and the system's reason), an output name locked while
// one export writes it, and a set of files replacing the old set so that each name holds, at every
// moment, its old complete file or the new complete one.
#include <QString>
#include <functional>
#include <vector>

// Raises the kit's file-write error for path with the system's reason of err (EIO when 0).
[[noreturn]] void GisRaiseFileWrite(const QString& path, int err);

// Opens a new file for writing with O_CREAT|O_EXCL|O_NOFOLLOW; the descriptor, or -1 with errno.
// Under an output lock the file counts as a temporary of the export (GisRemoveTemporariesNow).
int GisOpenExclusive(const QString& path, bool readWrite = false);

// Removes the temporary files that the exports holding an output lock have created so far; safe to
// call from a signal handler (for a process that must end at once: what it leaves is the old files).
void GisRemoveTemporariesNow();

// The first of base, base + "1", base + "2", ... for which no file base + suffix of suffixes exists
// (symlinks count, dangling or not). With a single empty suffix the name itself is tested.
QString GisFreeTemporaryName(const QString& base, const std::vector<QString>& suffixes = {QString()});

// Creates the temporary file of path (GetTemporaryName, or a free name beside it) exclusively and
// returns its descriptor; name receives the name. Raises the file-write error when it cannot.
int GisCreateTemporary(const QString& path, QString& name);

// Raises the file-write error when path exists and is not a regular file: a folder (EISDIR), a
// FIFO, socket or device (ENXIO, named by its kind). Nothing is opened, so a FIFO without a reader
// cannot hold the caller.
void GisRefuseSpecialOutput(const QString& path);

// The lock of one output name ("<path>~lock"), held from the start of an export until its files
// are in place, so that two exports into one name never mix their files. A second export refuses
// at once with the file-write error naming the output (it never waits). The lock file is trusted
// only as a regular file of the running user with one name; it goes when the lock is released.
// Taking the lock first completes a commit that a killed export left half-done (its journal).
class TGIS_OutputLock {
public:
    explicit TGIS_OutputLock(const QString& path);
    ~TGIS_OutputLock();
    TGIS_OutputLock(const TGIS_OutputLock&) = delete;
    TGIS_OutputLock& operator=(const TGIS_OutputLock&) = delete;

    const QString& path() const { return path_; }
    const QString& lockPath() const { return lockPath_; }
    // The commit's journal: what the next holder completes when this process dies half-way.
    void writeJournal(const QByteArray& text);
    void clearJournal();

private:
    void recover();

    QString path_;
    QString lockPath_;
    int fd_ = -1;
    bool trustedFolder_ = false;
};

// One file of an output set: the complete temporary file and the name it takes.
struct TGIS_FileReplace {
    QString temporary;
    QString target;
};

// Puts the temporaries in place of their targets under lock. Each existing target first gets its
// backup (GetBackupName) as a second hard link, so the name never goes missing; then each temporary
// is renamed over its target in one step. Files of the set that the new set lacks (dropped) go to
// their backups. Where the file system refuses hard links the backup is a copy of the old file,
// made complete under a temporary name first. When a step fails, every target already replaced
// gets its old file back from its backup, the temporaries are removed and the file-write error names
// the file and the reason. A target that is a folder, FIFO, socket or device is refused.
void GisReplaceFiles(const std::vector<TGIS_FileReplace>& files, TGIS_OutputLock& lock,
                     const std::vector<QString>& dropped = {});

// Test hook: called with "written" when the temporary files are complete (the last moment at which
// an export may still stop and leave the old files), "journal" when the commit's journal is saved,
// "backup" after each backup link, "renamed" after each rename of a temporary over its target and
// "replaced" when the new files are in place. None by default.
using TGIS_CommitHook = std::function<void(const char* step, const QString& path)>;
void GisSetCommitHook(TGIS_CommitHook hook);
void GisCommitStep(const char* step, const QString& path);
