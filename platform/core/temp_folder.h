#pragma once
// The user's temporary folder. On Windows it is private to the user; the shared /tmp of Linux is
// not, so names planted there by another user could redirect our writes. The folder is $TMPDIR
// when that is set, otherwise a folder "zeq-<uid>" of mode 0700 under the system's temporary
// folder, created when missing and checked to be a real folder owned by this user that no one
// else may enter.
#include <QString>

namespace zeq {

// Without a trailing "/". Throws std::runtime_error when the private folder cannot be made or
// fails the check.
QString userTempFolder();

// The check itself (for a folder path given explicitly): true when path is a directory, not a
// symbolic link, owned by the effective user and closed to group and others.
bool isPrivateFolder(const QString& path);

} // namespace zeq
