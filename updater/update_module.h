#pragma once
// Module state of the self-updater: the hooks that stand in for the platform (processing pending
// window messages, the clock). Set up by moduleStart() and cleared by moduleEnd(); tests replace
// the hooks.
#include <QDateTime>

#include <functional>

namespace zeq::updater {

struct UpdaterModuleState {
    // Lets pending window messages be processed once; by default the Qt event loop's.
    std::function<void()> processMessages;
    // The local date and time of log lines and dated folders.
    std::function<QDateTime()> clock;
};

UpdaterModuleState& updaterModule();

void moduleStart();
void moduleEnd();

// Calls the module's hooks (or their defaults when unset).
void processMessages();
QDateTime now();

} // namespace zeq::updater
