/*
 * Reads the [UPDATE] settings from an INI file and runs the update check over the window's update
 * component. `run` configures the component from those settings before each check. Kind 1 asks
 * before starting an update, and kind 2 starts one at once or reports the server's version. A flag
 * blocks nested calls until the running call has returned.
 */
#include "trainer/vastor_main_update.h"

#include "platform/core/dialogs.h"
#include "platform/core/ini_file.h"
#include "updater/app_update.h"
#include "updater/update_module.h"

namespace zeq {

const char* const kVastorUpdateDefaultURL =
    "https://update.zeq.invalid/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF";

// Each key falls back to the value already in the default-constructed settings, so an INI file
// without an [UPDATE] section yields the defaults unchanged.
VastorUpdateSettings readVastorUpdateSettings(const QString& iniFile) {
    VastorUpdateSettings s;
    IniFile ini(iniFile);
    ini.load();
    const QString section = QStringLiteral("UPDATE");
    s.url = ini.readString(section, QStringLiteral("URL"), s.url);
    s.caFile = ini.readString(section, QStringLiteral("CAFile"), s.caFile);
    s.elevationLauncher = ini.readString(section, QStringLiteral("ElevationLauncher"), s.elevationLauncher);
    return s;
}

void VastorAktualizacia::run(int typ, const VastorUpdateSettings& settings, const QString& versionText) {
    if (busy_)
        return;
    // The guard object clears `busy_` on every way out of this function, including the early
    // returns and an exception, so a failed check never leaves later checks blocked.
    busy_ = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{busy_};

    // The component is reconfigured on every call, so edits to the INI file take effect at the
    // next check without a restart.
    upd_.setURL(settings.url);
    upd_.setCAFile(settings.caFile);
    updater::updaterModule().elevationLauncher = settings.elevationLauncher;
    upd_.Logging().setEnabled(false);
    upd_.Logging().setFilename(QString());
    upd_.setNewVersion(versionText);
    const QString head = QStringLiteral("program zeq.vastor\r\n");
    // Any kind other than 1 or 2 only configures the component and returns without contacting the
    // server.
    if (typ == 1) {
        if (!upd_.NewVersionAvailable())
            return;
        const QString text = head + QStringLiteral("nová verzia: ") + upd_.ServerVersion() +
                             QStringLiteral("\r\naktuálna verzia: ") + versionText +
                             QStringLiteral("\r\nchcete aktualizovať?");
        if (dialogs().messageDlg(text, MsgDlgType::Warning, mbYes | mbNo) == mrYes)
            upd_.StartUpdate();
    } else if (typ == 2) {
        if (upd_.NewVersionAvailable())
            upd_.StartUpdate();
        else
            dialogs().messageDlg(head + QStringLiteral("program je aktuálny: ") + upd_.ServerVersion(),
                                 MsgDlgType::Warning, mbOK);
    }
}

} // namespace zeq
