#include "trainer/vastor_start.h"

#include "trainer/install_paths.h"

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

void endVastor(std::unique_ptr<TDataModuleVastorixMain>& dataModule) {
    dataModule.reset();
    DataModuleVastorixMain = nullptr;
    vastorMainProgram().tmpStr.clear();
}

} // namespace zeq
