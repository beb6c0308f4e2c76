#pragma once
// The update component's small model classes: one update-file entry and their list, the log
// settings and the texts about a release.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace zeq::updater {

// One update file listed by the control file. A new entry has empty texts, zero numbers and
// cleared flags.
class TAppUpdateFile {
public:
    const QString& URL() const { return FURL; }
    void setURL(const QString& v) { FURL = v; }
    const QString& Version() const { return FNewVersion; }
    void setVersion(const QString& v) { FNewVersion = v; }
    const QString& FileVersion() const { return FFileVersion; }
    void setFileVersion(const QString& v) { FFileVersion = v; }
    int32_t Size() const { return FNewSize; }
    void setSize(int32_t v) { FNewSize = v; }
    int32_t CheckSum() const { return FNewCheckSum; }
    void setCheckSum(int32_t v) { FNewCheckSum = v; }
    const QString& LocalVersion() const { return FLocalVersion; }
    void setLocalVersion(const QString& v) { FLocalVersion = v; }
    const QString& Description() const { return FDescription; }
    void setDescription(const QString& v) { FDescription = v; }
    const QString& TargetDir() const { return FTargetDir; }
    void setTargetDir(const QString& v) { FTargetDir = v; }
    bool AppUpdate() const { return FAppUpdate; }
    void setAppUpdate(bool v) { FAppUpdate = v; }
    const QString& Params() const { return FParams; }
    void setParams(const QString& v) { FParams = v; }
    bool Mandatory() const { return FMandatory; }
    void setMandatory(bool v) { FMandatory = v; }
    int32_t FileSize() const { return FFileSize; }
    void setFileSize(int32_t v) { FFileSize = v; }
    const QString& RestartMessage() const { return FRestartMessage; }
    void setRestartMessage(const QString& v) { FRestartMessage = v; }
    bool Active() const { return FActive; }
    void setActive(bool v) { FActive = v; }
    // The SHA-256 digest that the downloaded archive must have (64 hex digits), or empty.
    const QString& Sha256() const { return FSha256; }
    void setSha256(const QString& v) { FSha256 = v; }

private:
    QString FLocalVersion;
    int32_t FNewCheckSum = 0;
    QString FNewVersion;
    QString FURL;
    QString FTargetDir;
    int32_t FNewSize = 0;
    bool FAppUpdate = false;
    QString FFileVersion;
    QString FDescription;
    QString FParams;
    bool FMandatory = false;
    int32_t FFileSize = 0;
    QString FRestartMessage;
    bool FActive = false;
    QString FSha256;
};

// The entries in order. Entries keep their address while they are in the list.
class TAppUpdateFileList {
public:
    TAppUpdateFile* Add();
    TAppUpdateFile* Insert(int index);
    TAppUpdateFile* GetItem(int index) const;
    // Copies the given entry's values into the entry at index.
    void SetItem(int index, const TAppUpdateFile& value);
    TAppUpdateFile* operator[](int index) const { return GetItem(index); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TAppUpdateFile>> items_;
};

class TAppUpdateLogging {
public:
    bool Enabled() const { return FEnabled; }
    void setEnabled(bool v) { FEnabled = v; }
    const QString& Filename() const { return FFilename; }
    void setFilename(const QString& v) { FFilename = v; }

private:
    QString FFilename;
    bool FEnabled = false;
};

class TAppUpdateAppInfo {
public:
    const QString& WhatsNew() const { return FWhatsNew; }
    void setWhatsNew(const QString& v) { FWhatsNew = v; }
    const QString& EULA() const { return FEULA; }
    void setEULA(const QString& v) { FEULA = v; }
    const QString& UpdateMessage() const { return FUpdateMessage; }
    void setUpdateMessage(const QString& v) { FUpdateMessage = v; }
    const QString& URL() const { return FURL; }
    void setURL(const QString& v) { FURL = v; }

private:
    QString FUpdateMessage;
    QString FWhatsNew;
    QString FURL;
    QString FEULA;
};

} // namespace zeq::updater
