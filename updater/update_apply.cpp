/*
 * Provides the file-system steps of applying an update: path tests through stat and lstat, the
 * quoted one-text form of the update list, set-aside names, path joining and dated kind folders.
 * ApplyFileUpdate ties them together. It classifies the target as an existing regular file, an
 * existing folder ending in ".app", or a folder to create. It then resumes any unfinished update
 * in that folder, records the apply, unpacks the archive, drops the record and deletes the
 * archive. The record folder lives in the shared updater module: the first apply fixes it and
 * later applies reuse it.
 */
#include "updater/update_apply.h"

#include "platform/core/file_version.h"
#include "platform/core/temp_folder.h"
#include "updater/update_archive.h"
#include "updater/update_journal.h"
#include "updater/update_log.h"
#include "updater/update_module.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace zeq::updater {
namespace {

// Uses lstat, so a dangling symbolic link still counts as taken and GetTempTargetFile never picks
// its name.
bool pathExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// stat follows links, so a link to a regular file yields that file's mode; a folder, other
// non-regular file or missing path gives nullopt.
std::optional<mode_t> regularFileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode;
    return std::nullopt;
}

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// lstat, not stat: a symbolic link reports S_ISLNK and is never unlinked, even when it points at a
// regular file. An empty path does nothing.
void removeRegularFile(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (!path.isEmpty() && ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(native.constData());
}

// Example: the items a, b;c and x"y join to a;"b;c";"x""y".
QString joinUpdateList(const QStringList& items) {
    QStringList out;
    for (const QString& item : items) {
        if (item.contains(u';') || item.contains(u'"'))
            out << u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        else
            out << item;
    }
    return out.join(u';');
}

// Each item is an optional quoted part followed by plain characters up to the next ";". Example:
// a;"b;c"; gives a, b;c and an empty last item, because a trailing ";" starts one more item.
QStringList splitUpdateList(const QString& text) {
    QStringList items;
    if (text.isEmpty())
        return items;
    qsizetype i = 0;
    for (;;) {
        QString item;
        if (i < text.size() && text[i] == u'"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        // Characters after a closing quote, up to the ";", are appended to the same item.
        while (i < text.size() && text[i] != u';')
            item += text[i++];
        items << item;
        if (i >= text.size())
            break;
        ++i; // the ";"
    }
    return items;
}

QString GetTempTargetFile(const QString& ATargetPath) {
    const QFileInfo info(ATargetPath);
    QString base = info.fileName();
    // Only the last dot is cut, so archive.tar.gz keeps the base archive.tar.
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0)
        base.truncate(dot);
    const QString folder = info.path();
    // Example: /opt/app/run.bin gives /opt/app/run-0001.exe, or run-0002.exe when that name
    // exists; past 9999 the counter simply grows more digits.
    for (int n = 1;; ++n) {
        const QString name = folder + u'/' + base + u'-' +
                             QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + QStringLiteral(".exe");
        if (!pathExists(name))
            return name;
    }
}

QString CombinePaths(const QString& AFirst, const QString& ASecond) {
    if (ASecond.isEmpty())
        return AFirst;
    if (AFirst.isEmpty() || ASecond.startsWith(u'/'))
        return ASecond;
    // A trailing "/" on AFirst is reused: /a/ with b gives /a/b.
    return AFirst.endsWith(u'/') ? AFirst + ASecond : AFirst + u'/' + ASecond;
}

QString kindFolder(const QString& root, const QString& ATargetDir, const QDate& date) {
    // The kind is matched upper-cased but inserted as given: root /r with sql gives /r/update/sql/
    // then the yyyyMMdd date and /sql/. Only the HLP subfolder has no trailing "/".
    const QString kind = ATargetDir.toUpper();
    QString sub;
    if (kind == QLatin1String("SQL"))
        sub = QStringLiteral("/sql/");
    else if (kind == QLatin1String("REP"))
        sub = QStringLiteral("/reports/");
    else if (kind == QLatin1String("EXE"))
        sub = QStringLiteral("/setup/");
    else if (kind == QLatin1String("UPD"))
        sub = QStringLiteral("/data/");
    else if (kind == QLatin1String("HLP"))
        sub = QStringLiteral("/help");
    else
        return {};
    return root + QStringLiteral("/update/") + ATargetDir + u'/' + date.toString(QStringLiteral("yyyyMMdd")) +
           sub;
}

void ApplyFileUpdate(bool AEnableLog, const QString& ALogPath, const QString& ATarget, const QString& AZip,
                     const QString& ATempFolder) {
    processMessages();
    QString setAside;
    std::optional<ReplacedFileMode> replaced;
    QString folder;
    const std::optional<mode_t> targetMode = regularFileMode(ATarget);
    const QString temp = ATempFolder.isEmpty() ? userTempFolder() : ATempFolder;
    // A regular file is replaced under its own name; an existing ".app" folder is unpacked into;
    // any other target is treated as a folder to create.
    if (targetMode || (ATarget.endsWith(QLatin1String(".app")) && isFolder(ATarget))) {
        folder = QFileInfo(ATarget).path();
        recoverUnfinishedUpdate(folder, temp, {AEnableLog, ALogPath});
        setAside = GetTempTargetFile(ATarget);
        DoLog(AEnableLog, ALogPath,
              QStringLiteral("premenovanie ") + ATarget + QStringLiteral(" na ") + setAside);
        // The old file keeps its name until the commit renames the new one over it; a folder
        // (".app") is unpacked into as it stands.
        if (targetMode)
            replaced = ReplacedFileMode{QFileInfo(ATarget).fileName(), *targetMode,
                                        QFileInfo(setAside).fileName(), temp};
    } else {
        std::error_code error;
        // The error_code form throws nothing; an existing path that is no folder passes here but
        // fails isFolder, which is then reported with the ENOTDIR text.
        std::filesystem::create_directories(QFile::encodeName(ATarget).toStdString(), error);
        if (error || !isFolder(ATarget)) {
            DoLog(AEnableLog, ALogPath,
                  QStringLiteral("adresár ") + ATarget + QStringLiteral(" sa nedá vytvoriť: ") +
                      QString::fromLocal8Bit(error ? error.message() : std::strerror(ENOTDIR)));
            return;
        }
        folder = ATarget;
        recoverUnfinishedUpdate(folder, temp, {AEnableLog, ALogPath});
    }
    DoLog(AEnableLog, ALogPath,
          QStringLiteral("rozbaľ súbor ") + AZip + QStringLiteral(" do adresára ") + folder);
    // Recorded where the next start looks, so that a kill in any folder is completed or taken
    // back there, and the archive removed.
    // Read once: after the program file is set aside, the process's link names the set-aside file.
    auto& m = updaterModule();
    if (m.applyRecordFolder.isEmpty())
        m.applyRecordFolder = QFileInfo(runningProgramFile()).path();
    const QString recordFolder = m.applyRecordFolder;
    // A failed record is only logged; the unpack still goes ahead.
    if (!recordApply(recordFolder, folder, AZip, temp)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        DoLog(AEnableLog, ALogPath,
              QStringLiteral("chyba: ") + recordFolder + QStringLiteral("/.zeq-update-applies: ") + why);
    }
    try {
        unzipInto(AZip, folder, replaced, UnpackLog{AEnableLog, ALogPath});
    } catch (const EZipError& e) {
        // A journal left (a take-back the journal could not mark) is for the next start.
        if (!unfinishedUpdateLeft(folder))
            forgetApply(recordFolder, folder);
        DoLog(AEnableLog, ALogPath, QStringLiteral("chyba: ") + QString::fromStdString(e.what()));
        // Rethrown so the caller stops; the removal below is skipped, so the archive remains.
        throw;
    }
    // Reached only after a full unpack, so the record is dropped and the archive deleted just for
    // a completed apply.
    forgetApply(recordFolder, folder);
    DoLog(AEnableLog, ALogPath, QStringLiteral("čistenie ") + AZip);
    removeRegularFile(AZip);
}

} // namespace zeq::updater
