/*
 * Runs one application update. It downloads an INI control file and decides from its update
 * section whether something newer exists. It then reads the numbered file sections into the file
 * list and downloads each out-of-date entry's archive to the temp folder. The resulting
 * target/archive pairs go either to an elevated helper or to ApplyFileUpdate, and the program may
 * then restart. Every download uses one HttpClient, polled in a loop while events are processed,
 * whose callbacks fill the FDownload* fields. GetControlFile must succeed before DoVersionCheck,
 * GetFileCount or ProcessFileList, because they read FControlFileName.
 */
#include "updater/app_update.h"

#include "platform/core/code_page.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_version.h"
#include "platform/core/format_settings.h"
#include "platform/core/ini_file.h"
#include "platform/core/temp_folder.h"
#include "platform/net/http_client.h"
#include "updater/update_apply.h"
#include "updater/update_checksum.h"
#include "updater/update_elevation.h"
#include "updater/update_log.h"
#include "updater/update_module.h"
#include "updater/update_paths.h"
#include "updater/update_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace zeq::updater {
namespace {

// The compiler name and version are written into the general log header.
QString compilerText() {
#if defined(__clang__)
    return QStringLiteral("clang " __clang_version__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC " __VERSION__);
#else
    return QStringLiteral("C++ compiler");
#endif
}

// Uses lstat rather than stat, so a dangling symbolic link still counts as existing.
bool existsAtAll(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// name, or name with "-2", "-3" … before its extension, the first that is not in used.
QString distinctName(const QString& name, const QStringList& used) {
    if (!used.contains(name))
        return name;
    // dot > 0 keeps a name that starts with its only dot, such as ".cfg", whole. For example,
    // "a.zip" with "a.zip" and "a-2.zip" already used gives "a-3.zip".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + ext;
        if (!used.contains(candidate))
            return candidate;
    }
}

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

// Only these four HTTP codes count as success; every other status, including the 0 returned when a
// download cannot start, is a failure.
bool isDownloadSuccess(int status) {
    return status == 200 || status == 201 || status == 202 || status == 204;
}

// Each helper object is owned through a unique_ptr and is freed together with the component.
TCustomAppUpdate::TCustomAppUpdate(QObject* AOwner)
    : QObject(AOwner), FFileList(std::make_unique<TAppUpdateFileList>()),
      FHttpClient(std::make_unique<net::HttpClient>()), FAppInfo(std::make_unique<TAppUpdateAppInfo>()),
      FLogging(std::make_unique<TAppUpdateLogging>()) {}

TCustomAppUpdate::~TCustomAppUpdate() {
    // The local copy of the control file goes with the component (the path noted when it was
    // fetched, so that no event runs during destruction).
    removeRegularFile(FLocalControlFile);
}

QString TCustomAppUpdate::GetVersion() const {
    return QStringLiteral("%1.%2.%3.%4").arg(1).arg(0).arg(2).arg(0);
}

QString TCustomAppUpdate::GetDocURL() const {
    return QStringLiteral("updater/README");
}

// The process id serves as the instance value.
qint64 TCustomAppUpdate::GetInstance() const {
    return QCoreApplication::applicationPid();
}

// ---- folders and paths ---------------------------------------------------------------------

QString TCustomAppUpdate::tempFolder() const {
    // Each folder configured in FFolders overrides the platform default only when it is non-empty.
    return FFolders.temp.isEmpty() ? userTempFolder() : FFolders.temp;
}

QString TCustomAppUpdate::programFile() const {
    return FFolders.programFile.isEmpty() ? runningProgramFile() : FFolders.programFile;
}

QString TCustomAppUpdate::GetRunningAppFolder() const {
    const QString folder = QFileInfo(programFile()).absolutePath();
    // The result always ends with "/".
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString TCustomAppUpdate::prefixFolder(const QString& AName) {
    if (AName == QLatin1String("APP"))
        return GetRunningAppFolder();
    if (AName == QLatin1String("TMP"))
        return tempFolder();
    if (AName == QLatin1String("DOC"))
        return FFolders.documents.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                   : FFolders.documents;
    if (AName == QLatin1String("HOME"))
        return FFolders.home.isEmpty() ? QDir::homePath() : FFolders.home;
    if (AName == QLatin1String("PF"))
        return qEnvironmentVariable("ProgramFiles");
    // WIN, SYS and SYSWOW64 have no counterpart here: they stay unexpanded.
    return {};
}

QString TCustomAppUpdate::ExpandPath(const QString& APath) {
    // Pending events are handled first. OnConvertPrefix may then rewrite the raw path before
    // separators are normalised, prefixes are expanded and the path is made absolute.
    processMessages();
    QString path = APath;
    if (OnConvertPrefix)
        OnConvertPrefix(this, path);
    // Control files are written with Windows separators.
    path.replace(u'\\', u'/');
    path = expandPrefixes(path, [this](const QString& name) { return prefixFolder(name); });
    return makeAbsolute(path);
}

QString TCustomAppUpdate::URLToFile(const QString& AURL) {
    QString name = fileNameFromURL(AURL);
    if (OnFileNameFromURL)
        OnFileNameFromURL(this, AURL, name);
    // The handler may replace the name taken from the URL. A name that isUsableFileName rejects
    // becomes empty, which callers treat as an address that names no file.
    return isUsableFileName(name) ? name : QString();
}

QString TCustomAppUpdate::localFileForURL(const QString& AURL) {
    const QString name = URLToFile(AURL);
    if (name.isEmpty())
        return {};
    // Empty when the URL names no file, so callers never download into the bare temp folder.
    return tempFolder() + u'/' + name;
}

// ---- log -----------------------------------------------------------------------------------

QString TCustomAppUpdate::logFilePath() {
    // A configured log name goes through ExpandPath, so it may use the same prefixes as paths in
    // the control file.
    if (!FLogging->Filename().isEmpty())
        return ExpandPath(FLogging->Filename());
    return tempFolder() + QStringLiteral("/appupdate.log");
}

void TCustomAppUpdate::DoGeneralLog(const QString& AMessage, bool AIgnoreEnable) {
    // AIgnoreEnable writes even when logging is off; Log always passes it.
    if (FLogging->Enabled() || AIgnoreEnable)
        DoLog(true, logFilePath(), AMessage);
}

void TCustomAppUpdate::Log(const QString& AMessage) {
    DoGeneralLog(AMessage, true);
}

void TCustomAppUpdate::LogGeneralInfo() {
    if (!FLogging->Enabled())
        return;
    DoUpdateLog(QString(30, u'-'));
    DoUpdateLog(QStringLiteral("OS version: ") + QSysInfo::prettyProductName() + u' ' +
                QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion());
    DoUpdateLog(QStringLiteral("prekladač: ") + compilerText());
    DoUpdateLog(QStringLiteral("verzia programu pre aktualizáciu: ") + GetVersion());
    DoUpdateLog(QStringLiteral("aktuálny adresár: ") + QDir::currentPath());
    DoUpdateLog(QStringLiteral("adrssár pre sťahovanie súborov: ") + tempFolder());
}

void TCustomAppUpdate::LogIniContents() {
    // Read whether logging is on or not, as the check always does.
    QFile f(FControlFileName);
    // The file is opened and read before the logging flag is checked. An unreadable control file
    // therefore throws EInOutError even with logging off, before DoVersionCheck parses it.
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            ("súbor " + FControlFileName + " sa nedá otvoriť: " + f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    if (!FLogging->Enabled())
        return;
    QByteArray body = bytes;
    // A UTF-8 byte order mark is dropped. The text is decoded strictly as UTF-8 (code page 65001)
    // and, if that fails, with the ANSI code page from the format settings.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QString text =
        CodePage::decodeStrict(body, 65001).value_or(CodePage::decode(body, formatSettings().ansiCodePage));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Without this, a final newline would log an extra empty line before the blank separator line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    DoUpdateLog(QStringLiteral("obsah súboru ") + FControlFileName + u':');
    // Addresses in the file may carry credentials, which the log never shows.
    for (const QString& line : lines)
        DoUpdateLog(line.contains(QLatin1String("://")) ? net::urlWithoutCredentials(line) : line);
    DoUpdateLog(QString());
}

// ---- download ------------------------------------------------------------------------------

int32_t TCustomAppUpdate::URLGetFile(const QString& AURL, const QString& ATarget, const QString& ASha256) {
    // Only the credential-free form of the address ever reaches the log.
    const QString shownURL = net::urlWithoutCredentials(AURL);
    if (FHttpClient->busy()) {
        // A second download from a nested event handler while one runs: refused before it touches
        // the running download's state.
        DoUpdateLog(QStringLiteral("chyba: iné sťahovanie ešte beží, ") + shownURL +
                    QStringLiteral(" sa nestiahne"));
        return 0;
    }
    // Reset before the start, so that the wait loop below ends on this download's result and not
    // on a previous one.
    FDownloadFinished = false;
    FDownloadPos = 0;
    FDownloadStatus = 0;
    FDownloadError.clear();
    FDownloadTarget = ATarget;
    DoUpdateLog(QStringLiteral("stiahnuté z ") + shownURL + QStringLiteral(", uložené do ") + ATarget);

    net::DownloadRequest request;
    request.url = AURL;
    request.target = ATarget;
    request.username = FUsername;
    request.password = FPassword;
    request.caFile = FCAFile;
    request.expectedSha256 = ASha256;
    // Plain HTTP is permitted only for requests that carry an expected SHA-256; control-file
    // fetches pass none.
    request.allowPlainHttp = !ASha256.isEmpty();
    request.connectTimeoutSeconds = FConnectTimeout;
    request.lowSpeedTimeSeconds = FStallTimeout;
    // The timeout is in seconds and the request takes milliseconds; for example, 120 becomes
    // 120000.
    request.deadlineMs = FDownloadTimeout * 1000;
    const bool started = FHttpClient->start(
        request, [this](qint64 received, qint64 total) { DownloadProgress(received, total); },
        [this](const net::DownloadOutcome& outcome) { DownloadResult(outcome); });
    // A refused start is logged as status 0 and returned without waiting.
    if (!started) {
        DoUpdateLog(QStringLiteral("Download status: 0"));
        return 0;
    }
    try {
        // The loop ends only when DownloadResult sets FDownloadFinished; each pass handles pending
        // events and then polls the client.
        while (!FDownloadFinished) {
            processMessages();
            FHttpClient->poll(1);
        }
    } catch (...) {
        // An error of a handler during the wait ends this download (its partial file goes), so
        // that the client is free for the next one.
        FHttpClient->cancel();
        throw;
    }
    if (!FDownloadError.isEmpty())
        DoUpdateLog(QStringLiteral("chyba: ") + FDownloadError);
    DoUpdateLog(QStringLiteral("Download status: ") + QString::number(FDownloadStatus));
    return FDownloadStatus;
}

void TCustomAppUpdate::DownloadProgress(int64_t AReceived, int64_t ATotal) {
    // AReceived is added to FDownloadPos, which URLGetFile reset. OnFileProgress gets that running
    // total together with the current target's file name.
    FDownloadPos += AReceived;
    if (OnFileProgress)
        OnFileProgress(this, QFileInfo(FDownloadTarget).fileName(), FDownloadPos, ATotal);
}

// The client's completion callback; setting FDownloadFinished releases the wait loop in
// URLGetFile.
void TCustomAppUpdate::DownloadResult(const net::DownloadOutcome& AResult) {
    FDownloadStatus = AResult.status;
    FDownloadError = AResult.errorText;
    FDownloadFinished = true;
}

bool TCustomAppUpdate::GetControlFile() {
    const QString local = localFileForURL(FURL);
    if (local.isEmpty()) {
        DoUpdateLog(QStringLiteral("chyba: adresa ") + net::urlWithoutCredentials(FURL) +
                    QStringLiteral(" nemenuje súbor"));
        DoUpdateLog(QStringLiteral("súbor sa nedá stiahnuť. proces aktualizácie ukončený."));
        return false;
    }
    // Noted before the download, so the destructor removes the local copy even when the download
    // fails.
    FLocalControlFile = local;
    const int32_t status = URLGetFile(FURL, local);
    if (OnControlFileDownloaded)
        OnControlFileDownloaded(this, FURL, status);
    if (!isDownloadSuccess(status)) {
        DoUpdateLog(QStringLiteral("súbor sa nedá stiahnuť. proces aktualizácie ukončený."));
        return false;
    }
    // FControlFileName is set only after a successful download, so later readers never see a
    // failed one.
    FControlFileName = local;
    return true;
}

QString TCustomAppUpdate::GetProjectFile() {
    // Clears the restart flag and fetches the control file again, without the log messages and the
    // event of GetControlFile. An empty result means either an unusable name or a failed download.
    FRequireRestart = false;
    const QString local = localFileForURL(FURL);
    if (local.isEmpty())
        return {};
    FLocalControlFile = local;
    return isDownloadSuccess(URLGetFile(FURL, local)) ? local : QString();
}

bool TCustomAppUpdate::SetProjectFile(const QString& /*subor*/) {
    if (FURL.isEmpty())
        return true;
    // Only tests whether FURL can be downloaded: the file goes to a per-process scratch file that
    // is removed afterwards. The argument is ignored, and an empty FURL counts as success.
    const QString scratch = tempFolder() + QStringLiteral("/zeq-project-check-%1.tmp").arg(::getpid());
    const bool ok = isDownloadSuccess(URLGetFile(FURL, scratch));
    removeRegularFile(scratch);
    return ok;
}

// ---- version check -------------------------------------------------------------------------

bool TCustomAppUpdate::NewVersionAvailable() {
    // The control file must be fetched before the version check and the file count, since both
    // read it.
    LogGeneralInfo();
    DoUpdateLog(QStringLiteral("kontrola novej verzie"));
    FRequireRestart = false;
    if (!GetControlFile())
        return false;
    if (DoVersionCheck() == kVersionNothingNewer)
        return false;
    // A newer version whose file count is 0 is still reported as no new version.
    FFileCount = GetFileCount();
    if (FFileCount > 0) {
        ProcessFileList();
        return true;
    }
    DoUpdateLog(QStringLiteral("nová verzia nenájdená"));
    return false;
}

QString TCustomAppUpdate::chooseSection(const IniFile& AIniFile, const QString& ABase) {
    const QString win64 = GetINFSection(ABase);
    // The section named by GetINFSection is used when the file has it; otherwise the one from
    // GetDefaultSection is used.
    return AIniFile.sectionExists(win64) ? win64 : GetDefaultSection(ABase);
}

int TCustomAppUpdate::DoVersionCheck() {
    int result = kVersionNothingNewer;
    // Pending values are cleared first, so a result of nothing newer leaves none behind.
    FPendingNewChecksum = -1;
    FPendingNewFileVersion.clear();
    FPendingNewVersion.clear();
    LogIniContents();

    IniFile ini(FControlFileName);
    ini.load();
    const QString section = chooseSection(ini, QStringLiteral("update"));
    const QString newVersion = ini.readString(section, QStringLiteral("newversion"));
    const QString localVersion = ExpandPath(ini.readString(section, QStringLiteral("localversion")));
    const int32_t newChecksum = ini.readInteger(section, QStringLiteral("newchecksum"), -1);
    const QString newFileVersion = ini.readString(section, QStringLiteral("newfileversion"));
    FServerVersion = newVersion;
    FAppInfo->setWhatsNew(ini.readString(section, QStringLiteral("whatsnew")));
    FAppInfo->setEULA(ini.readString(section, QStringLiteral("eula")));
    FAppInfo->setURL(ini.readString(section, QStringLiteral("showurl")));
    FAppInfo->setUpdateMessage(ini.readString(section, QStringLiteral("query")));

    // Only one test applies, in this order: newversion, then newfileversion with localversion,
    // then newchecksum with localversion. If newversion is present but FNewVersion is empty, the
    // result stays nothing newer and the later keys are not consulted.
    if (!newVersion.isEmpty()) {
        if (!FNewVersion.isEmpty() && VersionDifferent(newVersion)) {
            FPendingNewVersion = newVersion;
            result = kVersionProgramNewer;
        }
    } else if (!newFileVersion.isEmpty() && !localVersion.isEmpty()) {
        if (FileVersionDifferent(localVersion, newFileVersion)) {
            FPendingNewFileVersion = newFileVersion;
            result = kVersionFileVersionNewer;
        }
    } else if (newChecksum != -1 && !localVersion.isEmpty() && ChecksumDifferent(localVersion, newChecksum)) {
        FPendingNewChecksum = newChecksum;
        result = kVersionChecksumDiffers;
    }
    // Forcing overrides every outcome, nothing newer included.
    if (FForceNewVersion)
        result = kVersionFileVersionNewer;
    return result;
}

bool TCustomAppUpdate::IsNewVersion(const QString& ANewVersion, const QString& AOldVersion) {
    // When set, the handler replaces the built-in comparison entirely; it receives the old version
    // before the new one.
    if (OnVersionComparison) {
        bool isNew = false;
        OnVersionComparison(this, AOldVersion, ANewVersion, isNew);
        return isNew;
    }
    return compareVersions(ANewVersion, AOldVersion);
}

bool TCustomAppUpdate::VersionDifferent(const QString& ANewVersion) {
    DoUpdateLog(QStringLiteral("Version check: Version compare ") + ReplaceComma(FNewVersion) +
                QStringLiteral(" with ") + ReplaceComma(ANewVersion));
    const bool changed = IsNewVersion(ANewVersion, FNewVersion);
    if (changed)
        DoUpdateLog(QStringLiteral("New version found: ") + ReplaceComma(ANewVersion));
    return changed;
}

bool TCustomAppUpdate::FileVersionDifferent(const QString& ATarget, const QString& ANewVersion) {
    const QString current = GetFileVersion(ATarget);
    DoUpdateLog(QStringLiteral("porovnenie verzií: vrzia súboru ") + ATarget + QStringLiteral(": ") +
                current + u'/' + ReplaceComma(ANewVersion));
    // Equal strings short-circuit, so neither the handler nor compareVersions is asked about
    // identical versions.
    const bool changed = current != ANewVersion && IsNewVersion(ANewVersion, current);
    if (changed)
        DoUpdateLog(QStringLiteral("nová verzia súboru: ") + ReplaceComma(ANewVersion));
    return changed;
}

bool TCustomAppUpdate::ChecksumDifferent(const QString& ATarget, int32_t ANewChecksum) {
    bool exists = true;
    const int32_t checksum = GetChecksumOfFile(ATarget, exists);
    // A missing file does not count as changed, so an entry tested only by checksum is skipped
    // when its target is absent, unless forced.
    if (!exists) {
        DoUpdateLog(QStringLiteral("súbor neexistuje: ") + ATarget);
        return false;
    }
    DoUpdateLog(QStringLiteral("porovnanie verzií: checksum súboru ") + ATarget + QStringLiteral(": ") +
                QString::number(checksum) + u'/' + QString::number(ANewChecksum));
    const bool changed = checksum != ANewChecksum;
    if (changed)
        DoUpdateLog(QStringLiteral("nájdený nový kontrolný súčet: ") + QString::number(ANewChecksum));
    return changed;
}

bool TCustomAppUpdate::FileSizeDifferent(const QString& ATarget, int32_t ANewSize) {
    const int32_t size = GetFileSizeByPath(ATarget);
    if (size < 0) {
        DoUpdateLog(QStringLiteral("súbor neexistuje: ") + ATarget);
        return false;
    }
    DoUpdateLog(QStringLiteral("kontrola verzií: porovnanie veľkosti súboru ") + ATarget +
                QStringLiteral(": ") + QString::number(size) + u'/' + QString::number(ANewSize));
    const bool changed = size != ANewSize;
    if (changed)
        DoUpdateLog(QStringLiteral("nová veľkosť súboru: ") + QString::number(ANewSize));
    return changed;
}

// Same precedence as the update section, with size as the last test. An entry with no version, no
// checksum and size -1 is always selected.
bool TCustomAppUpdate::isOutOfDate(const TAppUpdateFile& AFile, const QString& ATarget) {
    bool selected;
    if (!AFile.Version().isEmpty())
        selected = VersionDifferent(AFile.Version());
    else if (!AFile.FileVersion().isEmpty())
        selected = FileVersionDifferent(ATarget, AFile.FileVersion());
    else if (AFile.CheckSum() != -1)
        selected = ChecksumDifferent(ATarget, AFile.CheckSum());
    else if (AFile.Size() == -1)
        selected = true;
    else
        selected = FileSizeDifferent(ATarget, AFile.Size());
    return selected || FForceNewVersion;
}

// ---- file list -----------------------------------------------------------------------------

int32_t TCustomAppUpdate::GetFileCount() {
    IniFile ini(FControlFileName);
    ini.load();
    return ini.readInteger(chooseSection(ini, QStringLiteral("files")), QStringLiteral("count"), 0);
}

void TCustomAppUpdate::ProcessFileList() {
    FFileList->Clear();
    IniFile ini(FControlFileName);
    ini.load();
    // A count far beyond the sections of the file would only add entries with every default.
    const qsizetype limit = std::min<qsizetype>(FFileCount, ini.sections().size());
    for (qsizetype n = 1; n <= limit; ++n)
        ProcessFile(ini, chooseSection(ini, QStringLiteral("file") + QString::number(n)));
}

void TCustomAppUpdate::ProcessFile(const IniFile& AIniFile, const QString& AFileKey) {
    // The item is in the list before any key is read. An exception is logged and swallowed, so
    // ProcessFileList goes on with the next section.
    TAppUpdateFile* item = FFileList->Add();
    try {
        processMessages();
        auto text = [&](const char* key) { return AIniFile.readString(AFileKey, QString::fromLatin1(key)); };
        auto integer = [&](const char* key, int def) {
            return AIniFile.readInteger(AFileKey, QString::fromLatin1(key), def);
        };
        item->setURL(text("url"));
        item->setLocalVersion(ExpandPath(text("localversion")));
        item->setVersion(text("newversion"));
        item->setCheckSum(integer("newchecksum", -1));
        item->setSize(integer("newsize", -1));
        item->setDescription(text("descr"));
        item->setTargetDir(text("targetdir"));
        item->setAppUpdate(integer("appupdate", 0) == 1);
        item->setFileVersion(text("fileversion"));
        item->setParams(text("params"));
        item->setMandatory(integer("mandatory", 0) == 1);
        item->setRestartMessage(text("restartmessage"));
        item->setFileSize(integer("filesize", -1));
        item->setSha256(text("sha256"));
        // Active only once the whole entry was read: a half-read entry must not be installed; an
        // address with NUL would be cut short by the transport and fetch something else.
        item->setActive(!item->URL().contains(QChar(0)));
        // When several entries have appupdate set, the last one's params and restart message are
        // used.
        if (item->AppUpdate()) {
            FRequireRestart = true;
            FRestartParams = item->Params();
            FRestartMsg = item->RestartMessage();
        }
    } catch (const std::exception& e) {
        DoUpdateLog(QStringLiteral("chyba: ") + errorText(e));
    }
}

// ---- update run ----------------------------------------------------------------------------

QString TCustomAppUpdate::targetOf(const TAppUpdateFile& AFile, const QDate& ADate) {
    // A forced directory replaces the computed target for every entry.
    if (!FForceDirectory.isEmpty())
        return FForceDirectory;
    const QString folder = GetRunningAppFolder();
    // Drops the last 15 characters of the program folder to form the root passed to kindFolder; a
    // shorter folder gives an empty root.
    const QString root = folder.left(std::max<qsizetype>(0, folder.size() - 15));
    const QString kind = kindFolder(root, AFile.TargetDir(), ADate);
    if (!kind.isEmpty())
        return kind;
    // Control files are written with Windows separators.
    const QString targetDir = QString(AFile.TargetDir()).replace(u'\\', u'/');
    // Otherwise LocalVersion is combined with TargetDir, or with the program folder when TargetDir
    // is empty.
    return CombinePaths(targetDir.isEmpty() ? GetRunningAppFolder() : targetDir, AFile.LocalVersion());
}

void TCustomAppUpdate::StartUpdate() {
    FUpdatedFiles = false;
    DoUpdateLog(QStringLiteral("spustenie procesu aktualizácie"));
    const QString logPath = logFilePath();
    DoUpdateLog(QStringLiteral("stiahnutie súborov.."));
    // The list starts with the logging flag and the log path; from index 2 on it holds
    // target/archive pairs, so a size above 2 means something is queued.
    QStringList list{FLogging->Enabled() ? QStringLiteral("1") : QStringLiteral("0"), logPath};
    const QDate date = now().date(); // one run, one dated folder
    QStringList usedNames;
    for (int i = 0; i < FFileList->Count(); ++i) {
        TAppUpdateFile* entry = FFileList->GetItem(i);
        if (!entry->Active())
            continue;
        QString target = targetOf(*entry, date);
        // Tested against the computed target before downloading, so up-to-date files cost no
        // transfer.
        if (!isOutOfDate(*entry, target))
            continue;
        const QString name = URLToFile(entry->URL());
        if (name.isEmpty()) {
            DoUpdateLog(QStringLiteral("chyba: adresa ") + net::urlWithoutCredentials(entry->URL()) +
                        QStringLiteral(" nemenuje súbor"));
            continue;
        }
        // Two entries whose addresses end alike must not overwrite each other's archive.
        const QString unique = distinctName(name, usedNames);
        usedNames << unique;
        const QString archive = tempFolder() + u'/' + unique;
        const int32_t status = URLGetFile(entry->URL(), archive, entry->Sha256());
        if (OnFileDownloaded)
            OnFileDownloaded(this, entry, status);
        if (!isDownloadSuccess(status)) {
            // Removed on failure, so a partial or rejected archive does not stay in the temp
            // folder.
            removeRegularFile(archive);
            DoUpdateLog(QStringLiteral("chyba: súbor ") + archive +
                        QStringLiteral(" neprešiel kontrolou (stav ") + QString::number(status) +
                        QStringLiteral("), preskočený"));
            continue;
        }
        // A file not installed yet goes into its folder (not a folder of its name).
        if (FForceDirectory.isEmpty() && !entry->LocalVersion().isEmpty() &&
            kindFolder(QString(), entry->TargetDir(), date).isEmpty() && !existsAtAll(target))
            target = QFileInfo(target).path();
        // Set only for entries actually queued; HandleApplicationRestart requires it.
        FUpdatedFiles = true;
        list << target << archive;
    }
    // When elevating, nothing is applied in this process: the joined list goes to the elevated
    // run, and an empty list ends the run with no restart.
    if (FElevate) {
        if (list.size() > 2)
            HandleElevatedUpdate(joinUpdateList(list));
        return;
    }
    if (list.size() > 2)
        DoUpdateLog(QStringLiteral("spracovanie aktaulizácií.."));
    // Pairs are applied in list order; the i + 1 < size bound ignores an unpaired trailing item.
    for (qsizetype i = 2; i + 1 < list.size(); i += 2)
        ApplyFileUpdate(FLogging->Enabled(), logPath, list[i], list[i + 1], tempFolder());
    HandleApplicationRestart();
}

void TCustomAppUpdate::DoUpdate() {
    if (!NewVersionAvailable())
        return;
    if (FAppInfo->UpdateMessage().isEmpty()) {
        StartUpdate();
        return;
    }
    // When the control file gives a query text, the user must confirm it; without one the update
    // starts without asking.
    if (dialogs().messageDlg(FAppInfo->UpdateMessage(), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        StartUpdate();
    else
        DoUpdateLog(QStringLiteral("prerušené užívateľom."));
}

void TCustomAppUpdate::HandleElevatedUpdate(const QString& AParam) {
    // A nonzero result from RunElevated ends the run without a restart.
    if (RunElevated(AParam, [] { processMessages(); }) != 0) {
        DoUpdateLog(QStringLiteral("Windows process elevation was unsuccessful. Exiting update."));
        return;
    }
    HandleApplicationRestart();
}

void TCustomAppUpdate::HandleApplicationRestart() {
    // A restart needs both an appupdate entry (FRequireRestart) and at least one queued file.
    if (!FRequireRestart || !FUpdatedFiles)
        return;
    bool allow = true;
    // When set, OnAppRestart decides alone. Otherwise a restart message asks the user, and with
    // neither the restart is allowed.
    if (OnAppRestart)
        OnAppRestart(this, allow);
    else if (!FRestartMsg.isEmpty())
        allow = dialogs().messageDlg(FRestartMsg, MsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
    if (!allow) {
        DoUpdateLog(QStringLiteral("užívateľ prerušil spustenie programu"));
        return;
    }
    const QString program = programFile();
    // With the marker among them the new program would take itself for the elevated copy, apply
    // a list and end instead of starting.
    QStringList arguments = splitParameters(FRestartParams);
    QString params = FRestartParams;
    // params is rebuilt only when a marker was removed, so that the logged text matches the
    // arguments passed; otherwise FRestartParams is logged as given.
    if (arguments.removeIf(isMarker) > 0) {
        QStringList shown;
        for (const QString& a : arguments)
            shown << PrepareParam(a);
        params = shown.join(u' ');
    }
    DoUpdateLog(params.isEmpty()
                    ? QStringLiteral("spustenie ") + program
                    : QStringLiteral("spustenie ") + program + QStringLiteral(" s parametrami: ") + params);
    auto& m = updaterModule();
    // A spawn hook set in the updater module replaces spawnDetached.
    const bool started =
        m.spawnProgram ? m.spawnProgram(program, arguments) : spawnDetached(program, arguments);
    if (!started) {
        DoUpdateLog(QStringLiteral("chyba: program ") + program + QStringLiteral(" sa nedá spustiť"));
        return;
    }
    // Closing tries OnAppDoClose, then the module's requestQuit, then a queued
    // QCoreApplication::quit, which runs only after the current call stack unwinds.
    if (OnAppDoClose)
        OnAppDoClose(this);
    else if (m.requestQuit)
        m.requestQuit();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

} // namespace zeq::updater
