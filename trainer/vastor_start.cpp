#include "trainer/vastor_start.h"

#include "platform/core/event_guard.h"
#include "platform/core/format_settings.h"
#include "platform/core/qt_system_locale.h"
#include "platform/core/qt_translation.h"
#include "trainer/install_paths.h"
#include "trainer/vastor_main_form.h"
#include "utility/zeq_utility_common.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

namespace zeq {

VastorMainProgram& vastorMainProgram() {
    static VastorMainProgram state;
    return state;
}

void prepareVastorProcess() {
    formatSettings().initFromSystemLocale();
    // Qt's own widgets format sizes and dates with the system locale (the file dialog's list), so
    // that is made Slovak for Qt; the program's own numbers keep the system's decimal separator.
    if (!setQtSystemLocale(QByteArrayLiteral("sk_SK.UTF-8")))
        QTextStream(stderr) << "zeq.vastor.dorvinka: Qt's system locale could not be made Slovak\n";
}

void setUpVastorApplication(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("zeq.vastor.dorvinka"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZEQ_VERSION));
    // The program's texts are Slovak whatever the locale; Qt's own (standard buttons, file
    // dialogs) follow them.
    if (!installQtTranslation(app, QStringLiteral("sk")))
        QTextStream(stderr) << "zeq.vastor.dorvinka: Qt's Slovak translation (qtbase_sk) is not installed\n";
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

int runGuardedStart(const std::function<int()>& start) {
    try {
        return start();
    } catch (...) {
        try {
            throw;
        } catch (const std::exception& e) {
            QTextStream(stderr) << "zeq.vastor.dorvinka: " << exceptionMessage(e) << "\n";
        } catch (...) {
        }
        reportCurrentException();
        return 1;
    }
}

void endVastor(std::unique_ptr<TDataModuleVastorixMain>& dataModule) {
    dataModule.reset();
    DataModuleVastorixMain = nullptr;
    vastorMainProgram().tmpStr.clear();
}

} // namespace zeq
