#pragma once
// Module state of the self-updater: the hooks that stand in for the platform (processing pending
// window messages, the clock, elevation, starting the program again, ending the application) and
// the elevation launcher setting. Set up by moduleStart() and cleared by moduleEnd(); tests
// replace the hooks.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zeq::updater {

struct UpdaterModuleState {
    // Lets pending window messages be processed once; by default the Qt event loop's.
    std::function<void()> processMessages;
    // The local date and time of log lines and dated folders.
    std::function<QDateTime()> clock;
    // Whether this process runs elevated; by default effective user id 0.
    std::function<bool()> isElevated;
    // Starts a program with its arguments for the restart; by default directly, in a new session.
    std::function<bool(const QString& program, const QStringList& arguments)> spawnProgram;
    // Asks the application to end; by default a queued quit of the Qt application.
    std::function<void()> requestQuit;
    // The program started for the elevated copy; empty: the running program file.
    QString elevatedProgram;
    // The command that starts a program elevated, split at blanks; empty starts it directly.
    QString elevationLauncher = QStringLiteral("pkexec");
    // Bounds of downloaded input: an archive with more entries, or whose entries unpack to more
    // bytes (or to more than the free space), is refused before anything is written.
    qint64 maxArchiveEntries = 100000;
    qint64 maxUnpackedBytes = qint64(4) << 30;
    // Where every running apply records its folder, so that the next start completes or takes
    // back each one; empty: the running program's folder (set by moduleStart()).
    QString applyRecordFolder;
    // Test hook: called at each step of an unpack's commit (moment, entry number).
    std::function<void(const char* moment, int index)> commitProbe;
};

UpdaterModuleState& updaterModule();

// Reads the program file's name, sets the elevated-task hook and the network library up.
void moduleStart();
void moduleEnd();

// Calls the module's hooks (or their defaults when unset).
void processMessages();
QDateTime now();

} // namespace zeq::updater
