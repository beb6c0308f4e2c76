#pragma once
// The self-updater component: reads the update control file from the update web server, compares
// versions, file versions, checksums and sizes, keeps the list of update files, downloads the
// out-of-date ones, unpacks each archive into the folder for its kind (here or in an elevated
// copy of the program) and restarts the program after an update of itself; every step goes to
// the update log when logging is on.
#include "updater/app_update_file.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace zeq {
class IniFile;
namespace net {
class HttpClient;
struct DownloadOutcome;
} // namespace net
} // namespace zeq

namespace zeq::updater {

class TCustomAppUpdate;

using TCustomAppUpdateConvertPrefixEvent = std::function<void(TCustomAppUpdate* Sender, QString& Path)>;
using TCustomAppUpdateFileNameFromURLEvent =
    std::function<void(TCustomAppUpdate* Sender, const QString& URL, QString& FileName)>;
using TCustomAppUpdateFileDownloadedEvent =
    std::function<void(TCustomAppUpdate* Sender, TAppUpdateFile* FileItem, int32_t StatusCode)>;
using TCustomAppUpdateAppRestartEvent = std::function<void(TCustomAppUpdate* Sender, bool& Allow)>;
using TCustomAppUpdateFileProgressEvent =
    std::function<void(TCustomAppUpdate* Sender, const QString& FileName, int64_t Pos, int64_t Size)>;
using TCustomAppUpdateControlFileDownloadEvent =
    std::function<void(TCustomAppUpdate* Sender, const QString& URL, int32_t StatusCode)>;
using TCustomAppUpdateVersionComparisonEvent = std::function<void(
    TCustomAppUpdate* Sender, const QString& AOldVersion, const QString& ANewVersion, bool& AIsNewVersion)>;
using TNotifyEvent = std::function<void(TCustomAppUpdate* Sender)>;

// Folders that the platform gives; an empty value means "ask the system" (tests set them).
struct TAppUpdateFolders {
    QString programFile; // the running program file
    QString temp;        // the user's temporary folder
    QString documents;
    QString home;
};

// Result codes of DoVersionCheck.
enum : int {
    kVersionNothingNewer = 5,
    kVersionChecksumDiffers = 6,
    kVersionFileVersionNewer = 7,
    kVersionProgramNewer = 8,
};

// True for the statuses that count as a successful download: 200, 201, 202 and 204.
bool isDownloadSuccess(int status);

class TCustomAppUpdate : public QObject {
    Q_OBJECT
public:
    explicit TCustomAppUpdate(QObject* AOwner = nullptr);
    ~TCustomAppUpdate() override;

    virtual QString GetVersion() const; // the component's own version, 1.0.2.0
    virtual QString GetDocURL() const;
    // The program's module handle; a process has one image here, so it is its id.
    virtual qint64 GetInstance() const;

    // Fetches and reads the control file; true when an update is offered and FileList is filled.
    bool NewVersionAvailable();
    // True when ANewVersion is greater (OnVersionComparison decides alone when assigned).
    bool IsNewVersion(const QString& ANewVersion, const QString& AOldVersion);
    // The update run: downloads every active, out-of-date entry of the latest check, checks it,
    // applies the archives (or hands them to the elevated copy) and restarts when required.
    // An archive that cannot be unpacked raises EZipError; the remaining entries are not applied.
    void StartUpdate();
    // A check, then the update run after the release's question (when it has one) was answered Yes.
    void DoUpdate();
    // Writes a log line whether logging is on or not.
    void Log(const QString& AMessage);
    // Fetches the control file as a check does (no event, no log line): its local path, or empty.
    QString GetProjectFile();
    // Fetches URL into a scratch file and discards it; true when the server answered with success.
    bool SetProjectFile(const QString& subor);

    // Properties.
    const QString& URL() const { return FURL; }
    void setURL(const QString& v) { FURL = v; }
    const QString& NewVersion() const { return FNewVersion; }
    void setNewVersion(const QString& v) { FNewVersion = v; }
    const QString& ServerVersion() const { return FServerVersion; }
    void setServerVersion(const QString& v) { FServerVersion = v; }
    const QString& Username() const { return FUsername; }
    void setUsername(const QString& v) { FUsername = v; }
    // Run-time only; never logged.
    const QString& Password() const { return FPassword; }
    void setPassword(const QString& v) { FPassword = v; }
    bool Elevate() const { return FElevate; }
    void setElevate(bool v) { FElevate = v; }
    const TAppUpdateAppInfo& AppInfo() const { return *FAppInfo; }
    TAppUpdateAppInfo& AppInfo() { return *FAppInfo; }
    void setAppInfo(const TAppUpdateAppInfo& v) { *FAppInfo = v; }
    const TAppUpdateLogging& Logging() const { return *FLogging; }
    TAppUpdateLogging& Logging() { return *FLogging; }
    void setLogging(const TAppUpdateLogging& v) { *FLogging = v; }
    bool ForceNewVersion() const { return FForceNewVersion; }
    void setForceNewVersion(bool v) { FForceNewVersion = v; }
    const QString& ForceDirectory() const { return FForceDirectory; }
    void setForceDirectory(const QString& v) { FForceDirectory = v; }
    TAppUpdateFileList& FileList() { return *FFileList; }
    const TAppUpdateFileList& FileList() const { return *FFileList; }
    const QString& PendingNewVersion() const { return FPendingNewVersion; }
    const QString& PendingNewFileVersion() const { return FPendingNewFileVersion; }
    int32_t PendingNewChecksum() const { return FPendingNewChecksum; }
    int32_t FileCount() const { return FFileCount; }
    bool RequireRestart() const { return FRequireRestart; }
    bool UpdatedFiles() const { return FUpdatedFiles; }
    const QString& RestartParams() const { return FRestartParams; }
    const QString& RestartMsg() const { return FRestartMsg; }
    const QString& ControlFileName() const { return FControlFileName; }

    // Transport settings: extra trust anchors (PEM file) for the HTTPS checks, and the timeouts.
    const QString& CAFile() const { return FCAFile; }
    void setCAFile(const QString& v) { FCAFile = v; }
    long ConnectTimeout() const { return FConnectTimeout; }
    void setConnectTimeout(long seconds) { FConnectTimeout = seconds; }
    long StallTimeout() const { return FStallTimeout; }
    void setStallTimeout(long seconds) { FStallTimeout = seconds; }
    // The longest one download may take, in seconds.
    long DownloadTimeout() const { return FDownloadTimeout; }
    void setDownloadTimeout(long seconds) { FDownloadTimeout = seconds; }

    const TAppUpdateFolders& Folders() const { return FFolders; }
    void setFolders(const TAppUpdateFolders& v) { FFolders = v; }

    // Events.
    TCustomAppUpdateConvertPrefixEvent OnConvertPrefix;
    TCustomAppUpdateFileNameFromURLEvent OnFileNameFromURL;
    TCustomAppUpdateFileDownloadedEvent OnFileDownloaded;
    TNotifyEvent OnAppDoClose;
    TCustomAppUpdateAppRestartEvent OnAppRestart;
    TCustomAppUpdateFileProgressEvent OnFileProgress;
    TCustomAppUpdateControlFileDownloadEvent OnControlFileDownloaded;
    TCustomAppUpdateVersionComparisonEvent OnVersionComparison;

protected:
    // The check of the main section: one of the kVersion… codes.
    int DoVersionCheck();
    bool VersionDifferent(const QString& ANewVersion);
    bool FileVersionDifferent(const QString& ATarget, const QString& ANewVersion);
    bool ChecksumDifferent(const QString& ATarget, int32_t ANewChecksum);
    bool FileSizeDifferent(const QString& ATarget, int32_t ANewSize);
    // The selection of one entry against its installed target, in rule order; ForceNewVersion
    // selects every entry.
    bool isOutOfDate(const TAppUpdateFile& AFile, const QString& ATarget);

    bool GetControlFile();
    int32_t GetFileCount();
    void ProcessFileList();
    void ProcessFile(const IniFile& AIniFile, const QString& AFileKey);
    static QString GetINFSection(const QString& ABase) { return ABase + QStringLiteral("_win64"); }
    static QString GetDefaultSection(const QString& ABase) { return ABase + QStringLiteral("_win"); }
    // base + "_win64" when that section exists, else base + "_win".
    static QString chooseSection(const IniFile& AIniFile, const QString& ABase);

    // A path value with {PREFIX} folders expanded, made absolute.
    QString ExpandPath(const QString& APath);
    QString prefixFolder(const QString& AName);
    QString tempFolder() const;
    QString programFile() const;
    // The folder of the running program file, with a trailing "/".
    QString GetRunningAppFolder() const;

    // The local file name for an address (after OnFileNameFromURL); empty when the name is no
    // single file name (empty, ".", "..", or holding "/" or NUL), which the callers log.
    QString URLToFile(const QString& AURL);
    // The user's temporary folder joined with URLToFile(AURL); empty when there is no usable name.
    QString localFileForURL(const QString& AURL);
    // Downloads one address into one local file and returns the status (0 when no usable answer
    // arrived or the body could not be kept). With ASha256 the body must have that digest, and a
    // plain-http address is then allowed.
    int32_t URLGetFile(const QString& AURL, const QString& ATarget, const QString& ASha256 = {});
    void DownloadProgress(int64_t AReceived, int64_t ATotal);
    void DownloadResult(const net::DownloadOutcome& AResult);
    // The error text of the last download, empty after success.
    const QString& lastDownloadError() const { return FDownloadError; }

    // The target of an entry: the dated kind folder, or TargetDir (else the program folder) joined
    // with LocalVersion; ForceDirectory replaces it when set.
    QString targetOf(const TAppUpdateFile& AFile, const QDate& ADate);
    // Hands the update list to the elevated copy; the restart follows when it succeeded.
    void HandleElevatedUpdate(const QString& AParam);
    // Restarts the program when an entry asked for it and an archive was applied.
    void HandleApplicationRestart();

    void DoGeneralLog(const QString& AMessage, bool AIgnoreEnable);
    void DoUpdateLog(const QString& AMessage) { DoGeneralLog(AMessage, false); }
    void LogGeneralInfo();
    void LogIniContents();
    // Logging.Filename expanded, or "appupdate.log" in the temporary folder.
    QString logFilePath();

    bool FRequireRestart = false;
    bool FUpdatedFiles = false;
    QString FRestartParams;
    QString FRestartMsg;
    QString FURL;
    QString FControlFileName;
    QString FLocalControlFile; // where the control file was last fetched to (deleted at the end)
    bool FForceNewVersion = false;
    QString FForceDirectory;
    QString FNewVersion;
    QString FServerVersion;
    int32_t FFileCount = 0;
    std::unique_ptr<TAppUpdateFileList> FFileList;
    QString FPassword;
    QString FUsername;
    bool FElevate = true;
    std::unique_ptr<net::HttpClient> FHttpClient;
    bool FDownloadFinished = false;
    int32_t FDownloadStatus = 0;
    int64_t FDownloadPos = 0;
    QString FDownloadTarget;
    QString FDownloadError;
    // Declared for uploads; no operation uses them.
    bool FUploadFinished = false;
    int32_t FUploadStatus = 0;
    int64_t FUploadPos = 0;
    QString FUploadTarget;
    std::unique_ptr<TAppUpdateAppInfo> FAppInfo;
    std::unique_ptr<TAppUpdateLogging> FLogging;
    int32_t FPendingNewChecksum = -1;
    QString FPendingNewFileVersion;
    QString FPendingNewVersion;
    QString FCAFile;
    long FConnectTimeout = 30;
    long FStallTimeout = 60;
    long FDownloadTimeout = 30 * 60;
    TAppUpdateFolders FFolders;
};

// The component placed on forms; adds nothing.
class TAppUpdate : public TCustomAppUpdate {
    Q_OBJECT
public:
    using TCustomAppUpdate::TCustomAppUpdate;
};

} // namespace zeq::updater
