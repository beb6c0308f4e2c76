#pragma once
// Path values of the control file and the log settings: folder prefixes in braces ({APP}, {TMP}
// ...), made absolute afterwards; and the local file name of a download address.
#include <QString>

#include <functional>

namespace zeq::updater {

// Replaces each "{NAME}" whose upper-cased name folderFor() maps to a non-empty folder by that
// folder less one trailing "/"; the inserted text is scanned again, at most 64 replacements (a
// folder that contains its own prefix would otherwise never end). Unknown names stay as they are.
QString expandPrefixes(QString path, const std::function<QString(const QString& name)>& folderFor);

// Absolute against the current directory with "." and ".." resolved; empty stays empty.
QString makeAbsolute(const QString& path);

// The address with everything up to its last "/", then its last "\", then its last "?" removed.
// May be empty, "." or "..", which name no file; see isUsableFileName().
QString fileNameFromURL(const QString& url);
// A single file name: not empty, ".", "..", and without "/" or NUL.
bool isUsableFileName(const QString& name);

} // namespace zeq::updater
