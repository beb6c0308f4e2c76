#include "platform/core/event_guard.h"

#include "platform/core/dialogs.h"

namespace zeq {

QString exceptionMessage(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

void reportException(const std::exception& e) {
    dialogs().messageDlg(exceptionMessage(e), MsgDlgType::Warning, mbOK, 0);
}

void reportCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        reportException(e);
    } catch (...) {
        dialogs().messageDlg(QStringLiteral("neznáma chyba"), MsgDlgType::Warning, mbOK, 0);
    }
}

bool guardedNotify(QApplication& app, QObject* receiver, QEvent* event) {
    try {
        return app.QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return guardedNotify(*this, receiver, event);
}

} // namespace zeq
