#pragma once
// Exceptions must not cross Qt's event loop. The widgets run the actions their buttons and
// editors start (moving, posting, refreshing a data source) through runGuarded(), which reports an
// escaping exception's message and carries on. The reporter defaults to the standard warning dialog and
// can be replaced (by the program's own error dialog, or by a recorder in tests).
#include <QString>
#include <functional>

namespace zeq {

using WidgetErrorReporter = std::function<void(const QString& message)>;

// Replaces the reporter; an empty function restores the default. Returns the previous one.
WidgetErrorReporter setWidgetErrorReporter(WidgetErrorReporter reporter);

// Runs fn; returns false when it threw (the message has then been reported).
bool runGuarded(const std::function<void()>& fn);

} // namespace zeq
