/*
 * Keeps one process-wide launcher state, created on first use, that holds the Qt launcher and an
 * optional installed one. desktopLauncher returns the installed launcher when one is set and
 * otherwise the Qt launcher.
 */
#include "trainer/desktop_launcher.h"

#include <QDesktopServices>
#include <QUrl>

namespace zeq {

namespace {
struct LauncherState {
    QtDesktopLauncher qt;
    DesktopLauncher* installed = nullptr;
};
LauncherState& launcherState() {
    static LauncherState state;
    return state;
}
} // namespace

bool QtDesktopLauncher::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DesktopLauncher& desktopLauncher() {
    LauncherState& s = launcherState();
    return s.installed ? *s.installed : s.qt;
}

void setDesktopLauncher(DesktopLauncher* l) {
    launcherState().installed = l;
}

} // namespace zeq
