#pragma once
// The journal of an unpack and the record of running applies: small files that the updater acts
// on at its next start. Each is obeyed only when this user wrote it (a regular file of the
// effective user with one name and no write bit for group or others, in a folder that no other
// account may write into unless it is sticky and ours) and when every name in it is a single name
// inside its own folder; anything else is moved aside under a name of ours and said once.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace zeq::updater {

struct UnpackLog;

// One file of an archive on its way to name in folder (relative to the unpack folder, empty for
// the top): written to part beside it, the old file (when there is one) kept as backup.
struct JournalStep {
    QByteArray folder, name, part, backup;
    quint64 index = 0;
    mode_t mode = 0644;
};

// What an unpack does, in the order it does it; written whole before anything else.
struct Journal {
    bool logEnabled = false;
    QByteArray logPath;
    QByteArray setAside;          // the backup of the target file, moved into the temporary folder at the end
    std::vector<QByteArray> dirs; // folders made, parents first
    std::vector<JournalStep> steps;
    bool committed = false; // every part written: each rename may now be done
    bool done = false;      // every rename done: only clean-up is left
    bool rollingBack = false;

    QByteArray text() const;
    // Empty when the text is not a whole journal.
    static std::optional<Journal> parse(const QByteArray& text);
    // The first name that is no single name inside the folder, or no part or backup of ours;
    // empty when there is none.
    QByteArray nameOutside() const;
};

// A component of a path: not empty, no "/", not "." or "..".
bool isSingleName(const QByteArray& name);

// Why the file open as fd in the folder open as dirFd may not be obeyed; empty when it may.
QString untrustedReason(int dirFd, int fd);
// The same for the file name in that folder, judged by its own entry (a link is not followed),
// for a file that could not be opened; empty when nothing shows it untrusted or it cannot be
// looked at: then it was not written by another and must stay where it is.
QString untrustedReasonAt(int dirFd, const char* name);

// Writes all of bytes and syncs the file; false (errno set) when either fails.
bool writeSynced(int fd, const QByteArray& bytes);

// Renames name in the folder to "<name>.refused-<n>", never over an existing file. The new name,
// or empty (errno set) when it cannot be moved.
QByteArray moveAside(int dirFd, const char* name);

// Says on stderr and in the log, once per path in this process, that the file at path is not
// obeyed and why.
void sayNotObeyedOnce(const QString& path, const QString& why, const UnpackLog& log);
// Says the same way that the file at path could not be opened or read (the system error err) and
// stays where it is.
void sayUnreadableOnce(const QString& path, int err, const UnpackLog& log);

// Each running apply's target folder, archive and temporary folder, recorded in recordFolder
// (the program's folder) before its journal goes in place, so that the next start finds every
// folder to complete or take back. False (errno set) when the record cannot be written.
bool recordApply(const QString& recordFolder, const QString& folder, const QString& archive,
                 const QString& tempFolder);
void forgetApply(const QString& recordFolder, const QString& folder);
// For every recorded apply whose process is gone: its folder completed or taken back, its
// downloaded archive (and the download's part file) removed, its line dropped.
void recoverRecordedApplies(const QString& recordFolder);

} // namespace zeq::updater
