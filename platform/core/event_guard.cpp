/*
 * Tracks nesting of user actions with a depth counter and a serial that advances only when the
 * outermost scope opens. Reports exceptions through the installed dialogs as a warning with OK.
 * guardedNotify wraps Qt's event delivery so that anything thrown by a handler ends in that
 * warning instead of leaving notify.
 */
#include "platform/core/event_guard.h"

#include "platform/core/dialogs.h"

namespace zeq {
namespace {
// The GUI thread runs every action.
int actionDepth = 0;
unsigned long long actionSerial = 0;
} // namespace

UserActionScope::UserActionScope() {
    // Only the outermost scope takes a new number, so nested handlers see the same action.
    if (actionDepth++ == 0)
        ++actionSerial;
}

UserActionScope::~UserActionScope() {
    --actionDepth;
}

unsigned long long currentUserAction() {
    return actionDepth > 0 ? actionSerial : 0;
}

QString exceptionMessage(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

void reportException(const std::exception& e) {
    dialogs().messageDlg(exceptionMessage(e), MsgDlgType::Warning, mbOK, 0);
}

void reportCurrentException() {
    try {
        // Rethrows the exception being handled. Called outside a catch block, this would call
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        reportException(e);
    } catch (...) {
        dialogs().messageDlg(QStringLiteral("neznáma chyba"), MsgDlgType::Warning, mbOK, 0);
    }
}

bool guardedNotify(QApplication& app, QObject* receiver, QEvent* event) {
    try {
        // Qualified call to the base implementation, so it does not re-enter
        // GuardedApplication::notify.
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
