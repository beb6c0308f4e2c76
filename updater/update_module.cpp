#include "updater/update_module.h"

#include "platform/core/file_version.h"
#include "platform/net/http_client.h"
#include "updater/update_archive.h"
#include "updater/update_elevation.h"
#include "updater/update_journal.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zeq::updater {

UpdaterModuleState& updaterModule() {
    static UpdaterModuleState state;
    return state;
}

void moduleStart() {
    // Read the program file's name now: after the program file is set aside, the process's link
    // names the set-aside file.
    const QString program = runningProgramFile();
    // An update of the program's folder that a kill interrupted is completed or taken back
    // before anything else runs from it.
    // So is every other folder an apply was writing into.
    if (!program.isEmpty()) {
        const QString folder = QFileInfo(program).path();
        auto& m = updaterModule();
        if (m.applyRecordFolder.isEmpty())
            m.applyRecordFolder = folder;
        recoverUnfinishedUpdate(folder);
        recoverRecordedApplies(m.applyRecordFolder);
    }
    OnElevateProc = DoHandleElevateProc;
    net::moduleStart();
}

void moduleEnd() {
    updaterModule() = UpdaterModuleState{};
    OnElevateProc = nullptr;
    net::moduleEnd();
}

void processMessages() {
    auto& m = updaterModule();
    if (m.processMessages)
        m.processMessages();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QDateTime now() {
    auto& m = updaterModule();
    return m.clock ? m.clock() : QDateTime::currentDateTime();
}

} // namespace zeq::updater
