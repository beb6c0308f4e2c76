#pragma once
// Opening a file with the program the desktop associates with its type (the exported spreadsheet,
// the help file). The file name is passed as a URL, never through a shell. Tests install a fake.
#include <QString>

namespace zeq {

class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // Returns false when no program could be started for the file.
    virtual bool openFile(const QString& path) = 0;
};

// QDesktopServices::openUrl over a local-file URL.
class QtDesktopLauncher : public DesktopLauncher {
public:
    bool openFile(const QString& path) override;
};

// The launcher in use: the one installed by setDesktopLauncher, else the Qt one.
DesktopLauncher& desktopLauncher();
// Installs l (not owned); nullptr restores the Qt launcher.
void setDesktopLauncher(DesktopLauncher* l);

} // namespace zeq
