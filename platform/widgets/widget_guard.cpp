/*
 * Runs widget actions under a catch-all and passes any escaping message to one process-wide
 * reporter. The reporter is held in a function-local static, so it is built on first use. When no
 * reporter is installed, report falls back to the standard warning dialog.
 */
#include "platform/widgets/widget_guard.h"

#include "platform/core/dialogs.h"
#include "platform/core/event_guard.h"

#include <exception>

namespace zeq {

namespace {
struct GuardState {
    WidgetErrorReporter reporter;
};
GuardState& guardState() {
    static GuardState state;
    return state;
}

void report(const QString& message) {
    if (guardState().reporter) {
        guardState().reporter(message);
        return;
    }
    // The standard warning, captioned as every other failure of the program.
    dialogs().messageDlg(message, MsgDlgType::Warning, mbOK, 0);
}
} // namespace

WidgetErrorReporter setWidgetErrorReporter(WidgetErrorReporter reporter) {
    // The old reporter is moved out before the new one is moved in, so the caller gets it back
    // whole.
    WidgetErrorReporter previous = std::move(guardState().reporter);
    guardState().reporter = std::move(reporter);
    return previous;
}

bool runGuarded(const std::function<void()>& fn) {
    // The scope spans both fn and the report of its failure.
    const UserActionScope action;
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        // Exceptions not derived from std::exception get a fixed message.
        report(QStringLiteral("neznáma chyba"));
    }
    return false;
}

} // namespace zeq
