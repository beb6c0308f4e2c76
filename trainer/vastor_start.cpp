#include "trainer/vastor_start.h"

#include "trainer/install_paths.h"
#include "trainer/vastor_main_form.h"
#include "utility/zeq_utility_common.h"

#include <QApplication>

#include <QCoreApplication>

namespace zeq {

VastorMainProgram& vastorMainProgram() {
    static VastorMainProgram state;
    return state;
}

std::unique_ptr<TDataModuleVastorixMain> startVastor(const QString& P) {
    VastorMainProgram& m = vastorMainProgram();
    m.tmpStr = P;
    m.helpFile = helpFilePath(m.tmpStr);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty("helpFile", m.helpFile);
    auto dm = std::make_unique<TDataModuleVastorixMain>(m.tmpStr);
    DataModuleVastorixMain = dm.get();
    return dm;
}

int runVastorMainWindow(TDataModuleVastorixMain& dataModule) {
    utilityCommon().CommonVersion = VersionText();
    TFormVastorMain window(dataModule);
    window.show();
    return QApplication::exec();
}

void endVastor(std::unique_ptr<TDataModuleVastorixMain>& dataModule) {
    dataModule.reset();
    DataModuleVastorixMain = nullptr;
    vastorMainProgram().tmpStr.clear();
}

} // namespace zeq
