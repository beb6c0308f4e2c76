#pragma once
// Applying one downloaded archive to its target, and the pieces of an update run that need no
// component: the update list and its one-text form, the set-aside name of an old file, joining
// paths and the dated folders of the kinds "SQL", "REP", "EXE", "UPD" and "HLP".
#include <QDate>
#include <QString>
#include <QStringList>

namespace zeq::updater {

// The items joined with ";"; an item holding ";" or a double quote is enclosed in double quotes
// with its inner double quotes doubled.
QString joinUpdateList(const QStringList& items);
// The inverse of joinUpdateList; an empty text has no items.
QStringList splitUpdateList(const QString& text);

// The name an existing target is set aside under: in its folder, its file name without the
// extension, "-", a counter of at least four digits and ".exe"; the first name that is free.
QString GetTempTargetFile(const QString& ATargetPath);

// ASecond when AFirst is empty or ASecond is absolute; AFirst when ASecond is empty; otherwise the
// two joined with one "/".
QString CombinePaths(const QString& AFirst, const QString& ASecond);

// The dated folder of a kind under root (the installation root: the program folder less its last
// 15 characters), or empty when ATargetDir names no kind (compared upper-cased).
QString kindFolder(const QString& root, const QString& ATargetDir, const QDate& date);

// Applies one archive: unpacked into the target's folder (or into the target folder, made when
// missing) all or nothing (unzipInto); an existing target file stays under its name until the
// commit and its old contents then move into ATempFolder (empty: the user's temporary folder);
// the archive is deleted. While it runs, the apply is recorded in the module's record folder, so
// that the next start completes or takes back a killed one. Each step is logged to ALogPath when
// AEnableLog is set. A target folder
// that cannot be made is logged and nothing else happens. An archive that cannot be unpacked
// raises EZipError with the installation as it was and the archive kept.
void ApplyFileUpdate(bool AEnableLog, const QString& ALogPath, const QString& ATarget, const QString& AZip,
                     const QString& ATempFolder = {});

// Deletes a regular file; anything else (a folder, a link, nothing) is left alone.
void removeRegularFile(const QString& path);

} // namespace zeq::updater
