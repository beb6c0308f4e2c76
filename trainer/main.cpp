// The exam trainer zeq.vastor.dorvinka. The command line is read only for the elevated update's
// marker: such a copy applies its update list and ends before any window (or display) is needed.
#include "platform/core/event_guard.h"
#include "trainer/install_paths.h"
#include "trainer/vastor_main_form.h"
#include "trainer/vastor_start.h"
#include "updater/update_elevation.h"
#include "updater/update_module.h"
#include "utility/zeq_utility_common.h"
#include "utility/zeq_utility_message.h"
#include "utility/zeq_utility_string.h"

int main(int argc, char** argv) {
    zeq::updater::moduleStart();
    zeq::updater::CheckForElevatedTask(argc, argv);
    zeq::prepareVastorProcess();
    zeq::GuardedApplication app(argc, argv);
    zeq::setUpVastorApplication(app);
    zeq::utilityCommonModuleStart();
    zeq::zeq_utility_message::moduleStart();
    zeq::zeq_utility_string::moduleStart();

    std::unique_ptr<zeq::TDataModuleVastorixMain> dataModule;
    const int rc = zeq::runGuardedStart([&] {
        dataModule = zeq::startVastor(zeq::programFolder());
        return zeq::runVastorMainWindow(*dataModule);
    });
    zeq::endVastor(dataModule);
    zeq::zeq_utility_string::moduleEnd();
    zeq::zeq_utility_message::moduleEnd();
    zeq::utilityCommonModuleEnd();
    zeq::updater::moduleEnd();
    return rc;
}
