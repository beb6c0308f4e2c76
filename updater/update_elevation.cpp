/*
 * Starts the elevated copy of the program and runs its task in that copy. The parent builds an
 * argument list from the launcher setting, the program file, the marker switch and "/" + the
 * update list, spawns it with posix_spawnp and waits for it, optionally calling a callback between
 * polls. In the copy, CheckForElevatedTask finds the marker in argv, elevatedTaskCode passes the
 * remaining arguments to OnElevateProc, and exitStatusOf folds the resulting code into an 8-bit
 * exit status. DoHandleElevateProc, the hook, applies each pair of the update list through
 * ApplyFileUpdate.
 */
#include "updater/update_elevation.h"

#include "platform/core/file_version.h"
#include "updater/update_apply.h"
#include "updater/update_log.h"
#include "updater/update_module.h"

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawned children inherit this process's environment through environ.
extern char** environ;

namespace zeq::updater {

// The first character is dropped before the comparison, so "/" or "-" followed by the marker
// matches, but "--" followed by the marker does not, and neither does the bare marker.
bool isMarker(const QString& arg) {
    return (arg.startsWith(u'/') || arg.startsWith(u'-')) &&
           arg.mid(1).compare(QLatin1String(kElevationMarker), Qt::CaseInsensitive) == 0;
}

const char* const kElevationMarker = "7D3F0A9C51E24B6F8A0C2E4D6B8F1A35";

ElevateProc OnElevateProc;

namespace {

// These are the codes that the task paths return; 1223 leaves the process as status 199 through
// exitStatusOf.
constexpr int kGeneralFailure = 31;
constexpr int kAccessDenied = 5;
constexpr int kProcNotFound = 127;
constexpr int kCancelled = 1223;
constexpr int kStillActive = 259;

// posix_spawn(p) of argv; the child's pid, or -1.
pid_t spawn(const QStringList& argv, bool newSession) {
    if (argv.isEmpty())
        return -1;
    // The encoded arguments stay in bytes for the whole call, because ptrs points into their
    // buffers; posix_spawnp needs the list to end with nullptr.
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> ptrs;
    for (QByteArray& b : bytes)
        ptrs.push_back(b.data());
    ptrs.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // POSIX_SPAWN_SETSID puts the child in a session of its own.
    if (newSession)
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] when that holds no slash; a non-zero rc is an error
    // number and is not stored in errno.
    const int rc = posix_spawnp(&pid, ptrs[0], nullptr, &attr, ptrs.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int statusOfChild(int wstatus) {
    // A child ended by a signal has no exit status and counts as 31.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : kGeneralFailure;
}

} // namespace

bool IsElevated() {
    auto& m = updaterModule();
    // When the module's hook is set, it replaces the effective-uid test.
    return m.isElevated ? m.isElevated() : ::geteuid() == 0;
}

bool IsAdministrator() {
    if (::geteuid() == 0)
        return true;
    // getgroups(0, nullptr) only counts the supplementary groups; if the second call returns a
    // different count, the test fails.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && ::getgroups(n, groups.data()) != n)
        return false;
    // The effective group is added because getgroups need not list it.
    groups.push_back(::getegid());
    for (const char* name : {"sudo", "wheel", "admin"}) {
        group g{};
        group* found = nullptr;
        char buffer[4096];
        // A group that does not exist, or whose entry does not fit the 4096-byte buffer, is
        // skipped.
        if (::getgrnam_r(name, &g, buffer, sizeof buffer, &found) == 0 && found)
            for (gid_t gid : groups)
                if (gid == found->gr_gid)
                    return true;
    }
    return false;
}

int exitStatusOf(int code) {
    // For example, 1223 gives 1223 & 0xFF = 199; 256 has low bits 0 and so gives 31; 0 stays 0.
    const int low = code & 0xFF;
    return (low == 0 && code != 0) ? kGeneralFailure : low;
}

QStringList splitParameters(const QString& text) {
    QStringList out;
    QString current;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            // A doubled quote becomes one quote only inside quotes: "say ""hi""" becomes the
            // single argument say "hi".
            if (inQuotes && i + 1 < text.size() && text[i + 1] == u'"') {
                current += u'"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            // any records that a quote was seen, so "" on its own still yields one empty argument.
            any = true;
        } else if (c == u' ' && !inQuotes) {
            // Runs of blanks outside quotes yield no empty arguments.
            if (any)
                out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        out << current;
    return out;
}

bool spawnDetached(const QString& program, const QStringList& arguments) {
    const pid_t pid = spawn(QStringList{program} + arguments, true);
    if (pid < 0)
        return false;
    // A child that ends before us is reaped by a small thread, so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

int RunElevated(const QString& AParams, const std::function<void()>& AProcessMessages) {
    // When already elevated, the hook runs here with the same "/"-prefixed text the copy would
    // receive; DoHandleElevateProc strips that prefix.
    if (IsElevated())
        return OnElevateProc ? OnElevateProc(u'/' + AParams) : kProcNotFound;
    const auto& m = updaterModule();
    const QString program = m.elevatedProgram.isEmpty() ? runningProgramFile() : m.elevatedProgram;
    // With an empty launcher setting, argv starts with the program itself and no launcher runs.
    QStringList argv = splitParameters(m.elevationLauncher);
    argv << program << u'/' + QLatin1String(kElevationMarker) << u'/' + AParams;
    const pid_t pid = spawn(argv, false);
    if (pid < 0)
        return kGeneralFailure;
    int wstatus = 0;
    // Without a callback the wait blocks, and it is retried after interruptions.
    if (!AProcessMessages) {
        while (::waitpid(pid, &wstatus, 0) < 0)
            if (errno != EINTR)
                return kGeneralFailure;
        return statusOfChild(wstatus);
    }
    for (;;) {
        // With WNOHANG, waitpid returns 0 while the copy runs; the loop then calls the callback
        // and sleeps 1 ms.
        const pid_t r = ::waitpid(pid, &wstatus, WNOHANG);
        if (r == pid)
            return statusOfChild(wstatus);
        if (r < 0 && errno != EINTR)
            return kGeneralFailure;
        AProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString PrepareParam(const QString& param) {
    return param.contains(u' ') ? u'"' + param + u'"' : param;
}

QString GetArgsForElevatedTask(const QStringList& arguments) {
    QStringList kept;
    for (const QString& a : arguments)
        if (!isMarker(a))
            kept << a;
    // Given the copy's two arguments, the result is "/" + the update list, with the blanks inside
    // it kept.
    return kept.join(u' ').trimmed();
}

bool elevatedTaskCode(const QStringList& arguments, int& code) {
    bool marked = false;
    for (const QString& a : arguments)
        marked = marked || isMarker(a);
    if (!marked)
        return false;
    // The code stays 31 until a branch sets it, and any exception other than EAbort also gives 31.
    code = kGeneralFailure;
    try {
        if (!IsElevated())
            code = kAccessDenied;
        else if (!OnElevateProc)
            code = kProcNotFound;
        else
            code = OnElevateProc(GetArgsForElevatedTask(arguments));
    } catch (const EAbort&) {
        code = kCancelled;
    } catch (...) {
        code = kGeneralFailure;
    }
    // 259 is never passed on; otherwise it would leave the process as status 3.
    if (code == kStillActive)
        code = kGeneralFailure;
    return true;
}

void CheckForElevatedTask(int argc, char** argv) {
    QStringList arguments;
    // argv[0] is skipped, and the other arguments are decoded with the file-name encoding.
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    int code = 0;
    if (elevatedTaskCode(arguments, code))
        std::exit(exitStatusOf(code));
}

int DoHandleElevateProc(const QString& AParams) {
    // mid(1) drops the leading "/" that RunElevated adds.
    const QStringList items = splitUpdateList(AParams.mid(1));
    // The items are the log switch, the log path, then pairs for ApplyFileUpdate; a list shorter
    // than four items or of odd length does nothing and still returns 0.
    if (items.size() < 4 || items.size() % 2 != 0)
        return 0;
    bool isInt = false;
    // Logging is on only when the first item parses as the integer 1.
    const bool log = items[0].toInt(&isInt) == 1 && isInt;
    const QString& logPath = items[1];
    DoLog(log, logPath, QStringLiteral("Applying updates..."));
    for (qsizetype i = 2; i + 1 < items.size(); i += 2)
        ApplyFileUpdate(log, logPath, items[i], items[i + 1]);
    return 0;
}

} // namespace zeq::updater
