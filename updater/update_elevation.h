#pragma once
// The elevated update: a second copy of the program, started through the elevation launcher
// (a setting, by default pkexec) with the marker switch and the update list, applies the archives
// where this process may not write. The copy recognises its task in main() before any Qt
// application object exists, so it needs no display, and ends with an exit code:
// 0 done, 5 not elevated, 127 no task hook, 199 aborted (1223 in 8 bits), 31 any other failure.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace zeq::updater {

// The switch that marks the elevated copy's command line (after "/" or "-", any case).
extern const char* const kElevationMarker;
// "/" or "-" followed by the marker, in any case.
bool isMarker(const QString& arg);

// The platform's silent abort: an elevated task ended by it exits with 1223.
class EAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The task hook: takes the task's parameter text, returns its exit code. Set to
// DoHandleElevateProc by moduleStart().
using ElevateProc = std::function<int(const QString& AParams)>;
extern ElevateProc OnElevateProc;

// Effective user id 0 (the test hook of the module state may say otherwise).
bool IsElevated();
// Effective user id 0, or a member of the groups "sudo", "wheel" or "admin".
bool IsAdministrator();

// The exit status a code leaves on Linux: its low 8 bits, or 31 when those are 0 for a non-zero
// code (so that no failure reads as success).
int exitStatusOf(int code);

// Runs the update task with elevation: here when this process is elevated already (the hook's
// result, 127 without one); otherwise the program file started again through the launcher with
// exactly two arguments, "/" + marker and "/" + AParams. With a callback, it is called between
// polls (1 ms apart) until the copy ends. Returns the copy's exit status; 31 when it cannot be
// started or did not exit normally.
int RunElevated(const QString& AParams, const std::function<void()>& AProcessMessages);

// The arguments after the program name, without the marker switch, joined with single blanks
// and no quoting (the update list is one argument and keeps its blanks).
QString GetArgsForElevatedTask(const QStringList& arguments);
// One argument in double quotes when it holds a blank.
QString PrepareParam(const QString& param);

// When arguments (argv without the program name) hold the marker: true, with the task's exit
// code in code. Otherwise false.
bool elevatedTaskCode(const QStringList& arguments, int& code);
// From main(): when the command line holds the marker, runs the task and ends the process with
// its exit status; otherwise returns.
void CheckForElevatedTask(int argc, char** argv);

// The task hook: "/" + the update list; applies each pair of the list; 0.
int DoHandleElevateProc(const QString& AParams);

// The program and its parameters split at blanks, double quotes grouping ("" inside quotes is
// one quote); used for the restart and for the launcher setting.
QStringList splitParameters(const QString& text);
// Starts program with arguments directly (no shell) in a new session; false when that fails.
bool spawnDetached(const QString& program, const QStringList& arguments);

} // namespace zeq::updater
