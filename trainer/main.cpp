// The exam trainer zeq.vastor.dorvinka. The command line is read only for the elevated update's
// marker: such a copy applies its update list and ends before any window (or display) is needed.
#include "platform/core/event_guard.h"
#include "platform/core/format_settings.h"
#include "trainer/install_paths.h"
#include "trainer/vastor_main_form.h"
#include "trainer/vastor_start.h"
#include "updater/update_elevation.h"
#include "updater/update_module.h"
#include "utility/zeq_utility_common.h"
#include "utility/zeq_utility_message.h"
#include "utility/zeq_utility_string.h"

#include <QTextStream>

int main(int argc, char** argv) {
    zeq::updater::moduleStart();
    zeq::updater::CheckForElevatedTask(argc, argv);
    zeq::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zeq.vastor.dorvinka"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZEQ_VERSION));
    zeq::formatSettings().initFromSystemLocale();
    zeq::utilityCommonModuleStart();
    zeq::zeq_utility_message::moduleStart();
    zeq::zeq_utility_string::moduleStart();

    int rc = 0;
    std::unique_ptr<zeq::TDataModuleVastorixMain> dataModule;
    try {
        dataModule = zeq::startVastor(zeq::programFolder());
        rc = zeq::runVastorMainWindow(*dataModule);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "zeq.vastor.dorvinka: " << QString::fromUtf8(e.what()) << "\n";
        rc = 1;
    }
    zeq::endVastor(dataModule);
    zeq::zeq_utility_string::moduleEnd();
    zeq::zeq_utility_message::moduleEnd();
    zeq::utilityCommonModuleEnd();
    zeq::updater::moduleEnd();
    return rc;
}
