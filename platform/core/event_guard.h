#pragma once
// Exceptions never cross Qt's event loop: every event handler runs inside guarded(), which shows an
// escaping exception's message in the standard warning dialog (button OK) and lets the program
// carry on. GuardedApplication does the same for anything that escapes a handler all the same.
#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

namespace zeq {

// The message an exception carries (its what() as UTF-8).
QString exceptionMessage(const std::exception& e);

// Shows the standard warning dialog for the exception that is being handled (call inside a catch
// block), or for a given message.
void reportException(const std::exception& e);
void reportCurrentException();

// One user action: the outermost guarded handler that runs (a click, a menu item, a timer tick).
// Handlers called from inside it belong to the same action. The database layer tries to open a
// lost connection at most once per action, so that one action shows one warning, not one per
// statement after a long wait each.
class UserActionScope {
public:
    UserActionScope();
    ~UserActionScope();
    UserActionScope(const UserActionScope&) = delete;
    UserActionScope& operator=(const UserActionScope&) = delete;
};
// The number of the action that runs now (counting from 1); 0 outside any action.
unsigned long long currentUserAction();

// Runs fn; returns false when it threw (the message has then been shown).
template <class F> bool guarded(F&& fn) {
    const UserActionScope action;
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

// Delivers an event through QApplication::notify and reports what escapes its handler.
bool guardedNotify(QApplication& app, QObject* receiver, QEvent* event);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zeq
