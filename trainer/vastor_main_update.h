#pragma once
// The main window's update entry: the check against the update control file with its dialogs
// (kind 1 asks before updating, kind 2 updates at once and reports a current program), over the
// window's update component. The control file's address and the transport settings are in the
// section [UPDATE] of the INI file beside the program; the default address lies under ".invalid",
// so an installation that nobody configured never contacts anyone.
#include <QString>

namespace zeq {
namespace updater {
class TAppUpdate;
}

// The default control-file address.
extern const char* const kVastorUpdateDefaultURL;

struct VastorUpdateSettings {
    QString url = QString::fromLatin1(kVastorUpdateDefaultURL); // [UPDATE] URL
    QString caFile;                                             // [UPDATE] CAFile: extra trust anchors
    QString elevationLauncher = QStringLiteral("pkexec");       // [UPDATE] ElevationLauncher
};

// The settings from an INI file; missing keys keep their defaults.
VastorUpdateSettings readVastorUpdateSettings(const QString& iniFile);

class VastorAktualizacia {
public:
    explicit VastorAktualizacia(updater::TAppUpdate& appUpdPROJEKT) : upd_(appUpdPROJEKT) {}

    // The update check of kind typ with the running program's version. A call while a check or
    // an update runs (from a message handled during its downloads) returns at once.
    void run(int typ, const VastorUpdateSettings& settings, const QString& versionText);
    bool busy() const { return busy_; }

private:
    updater::TAppUpdate& upd_;
    bool busy_ = false;
};

} // namespace zeq
