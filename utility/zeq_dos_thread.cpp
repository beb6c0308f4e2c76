#include "utility/zeq_dos_thread.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace zeq {

namespace {

QString systemMessage(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

ECreatePipeError pipeError(int error) {
    return ECreatePipeError(
        QStringLiteral("Error creating Pipe: %1").arg(systemMessage(error)).toStdString());
}

void debugOutput(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A pipe end on 0, 1 or 2 (the program closed its own standard handles) would be overwritten by the
// child's redirections; move it above them.
void moveAboveStandard(int& fd) {
    if (fd > 2)
        return;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        throw pipeError(errno);
    ::close(fd);
    fd = moved;
}

int pollRetry(pollfd* fds, nfds_t count, int timeoutMs) {
    for (;;) {
        const int r = ::poll(fds, count, timeoutMs);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

// Children that outlive their run (kept alive by OnTerminateProcess, or not ended in time) are
// reaped in the background so that none is left a zombie.
void reapInBackground(pid_t pid) {
    std::thread([pid] {
        siginfo_t info{};
        while (::waitid(P_PID, pid, &info, WEXITED) == -1 && errno == EINTR) {
        }
    }).detach();
}

// Called through syscall(): Debian 12's <sys/pidfd.h> declares them without C linkage.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
int pidfdSendSignal(int pidfd, int sig) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// --- command line and priority

QStringList zeqSplitCommandLine(const QString& commandLine) {
    QStringList args;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    while (i < n && isBlank(commandLine[i]))
        ++i;
    if (i >= n)
        return args;
    // The program name: quotes only group, backslashes are plain characters.
    QString arg;
    bool quoted = false;
    for (; i < n; ++i) {
        const QChar c = commandLine[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && isBlank(c))
            break;
        arg += c;
    }
    args << arg;
    for (;;) {
        while (i < n && isBlank(commandLine[i]))
            ++i;
        if (i >= n)
            break;
        arg.clear();
        quoted = false;
        while (i < n) {
            const QChar c = commandLine[i];
            if (c == QLatin1Char('\\')) {
                qsizetype count = 0;
                while (i < n && commandLine[i] == QLatin1Char('\\')) {
                    ++count;
                    ++i;
                }
                if (i < n && commandLine[i] == QLatin1Char('"')) {
                    arg += QString(count / 2, QLatin1Char('\\'));
                    if (count % 2 == 1) {
                        arg += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    arg += QString(count, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                if (quoted && i + 1 < n && commandLine[i + 1] == QLatin1Char('"')) {
                    arg += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c))
                break;
            arg += c;
            ++i;
        }
        args << arg;
    }
    return args;
}

std::optional<int> zeqNiceForPriority(int flags) {
    if (flags & 64)
        return 19;
    if (flags & 16384)
        return 10;
    if (flags & 32)
        return std::nullopt;
    if (flags & 32768)
        return -5;
    if (flags & 128)
        return -10;
    if (flags & 256)
        return -20;
    return std::nullopt;
}

// --- small waitable objects and containers

TEventFd::TEventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0)
        throw pipeError(errno);
}

TEventFd::~TEventFd() {
    closeFd(fd_);
}

void TEventFd::set() {
    const uint64_t one = 1;
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TEventFd::reset() {
    uint64_t value = 0;
    while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

int TInputLines::Add(const QString& AValue) {
    int index;
    {
        std::lock_guard lock(FLock);
        FList.append(AValue);
        index = static_cast<int>(FList.size()) - 1;
    }
    FEvent.set();
    return index;
}

int TInputLines::Count() {
    std::lock_guard lock(FLock);
    return static_cast<int>(FList.size());
}

void TInputLines::Delete(int AIndex) {
    std::lock_guard lock(FLock);
    if (AIndex >= 0 && AIndex < FList.size())
        FList.removeAt(AIndex);
}

QString TInputLines::get_Strings(int AIndex) {
    std::lock_guard lock(FLock);
    return AIndex >= 0 && AIndex < FList.size() ? FList.at(AIndex) : QString();
}

void TInputLines::set_Strings(int AIndex, const QString& AValue) {
    std::lock_guard lock(FLock);
    if (AIndex >= 0 && AIndex < FList.size())
        FList[AIndex] = AValue;
}

void TSyncString::Add(const QString& AValue) {
    std::unique_lock lock(FLock);
    FValue += AValue;
}

void TSyncString::Delete(int APos, int ACount) {
    std::unique_lock lock(FLock);
    if (APos >= 1 && ACount > 0)
        FValue.remove(APos - 1, ACount);
}

QString TSyncString::Take() {
    std::unique_lock lock(FLock);
    return std::exchange(FValue, QString());
}

QString TSyncString::Value() const {
    std::shared_lock lock(FLock);
    return FValue;
}

void TSyncString::setValue(const QString& AValue) {
    std::unique_lock lock(FLock);
    FValue = AValue;
}

int TSyncString::Length() const {
    std::shared_lock lock(FLock);
    return static_cast<int>(FValue.size());
}

// --- run timer

TProcessTimer::TProcessTimer(GuiThread& gui) : FGui(gui), FState(std::make_shared<State>()) {}

TProcessTimer::~TProcessTimer() {
    try {
        setEnabled(false);
    } catch (const EProcessTimer&) {
        // A timer that cannot be killed still holds only a weak reference to the counters.
    }
}

void TProcessTimer::setEnabled(bool AValue) {
    if (AValue == FEnabled)
        return;
    if (AValue) {
        std::weak_ptr<State> weak = FState;
        const int id = FGui.startTimer(1000, [weak] {
            if (auto state = weak.lock()) {
                state->FSinceBeginning.fetch_add(1);
                state->FSinceLastOutput.fetch_add(1);
                state->FEvent.set();
            }
        });
        if (id == 0)
            throw EProcessTimer("could not start timer");
        FID = id;
        FEnabled = true;
    } else {
        if (!FGui.killTimer(FID))
            throw EProcessTimer("could not kill timer");
        FID = 0;
        FEnabled = false;
    }
}

int TProcessTimer::SinceBeginning() const {
    std::lock_guard lock(FState->FCriticalSection);
    return FState->FSinceBeginning.load();
}

int TProcessTimer::SinceLastOutput() const {
    std::lock_guard lock(FState->FCriticalSection);
    return FState->FSinceLastOutput.load();
}

void TProcessTimer::Beginning() {
    {
        std::lock_guard lock(FState->FCriticalSection);
        FState->FSinceBeginning = 0;
        FState->FSinceLastOutput = 0;
    }
    setEnabled(true);
}

void TProcessTimer::Ending() {
    setEnabled(false);
}

void TProcessTimer::NewOutput() {
    std::lock_guard lock(FState->FCriticalSection);
    FState->FSinceLastOutput = 0;
}

// --- reader

TReadPipe::TReadPipe(int AReadStdout, Decoder AOnCharDecoding)
    : FOnCharDecoding(std::move(AOnCharDecoding)), Fread_stdout(AReadStdout) {
    if (::fcntl(Fread_stdout, F_SETFL, ::fcntl(Fread_stdout, F_GETFL) | O_NONBLOCK) != 0)
        throw pipeError(errno);
    FThread = std::thread([this] { Execute(); });
}

TReadPipe::~TReadPipe() {
    Terminate();
    WaitFor();
}

void TReadPipe::Terminate() {
    FTerminated = true;
    FWake.set();
}

void TReadPipe::WaitFor() {
    if (FThread.joinable())
        FThread.join();
}

std::exception_ptr TReadPipe::Error() const {
    return FFailed.load() ? FError : nullptr;
}

void TReadPipe::Execute() {
    pthread_setname_np(pthread_self(), "TReadPipe");
    try {
        char buffer[BlockSize];
        pollfd fds[2] = {{Fread_stdout, POLLIN, 0}, {FWake.fd(), POLLIN, 0}};
        // The pipe does not block: a read comes first and the wait only when the pipe is empty, so
        // a steady flow costs one system call per block.
        while (!FTerminated.load()) {
            const ssize_t n = ::read(Fread_stdout, buffer, sizeof buffer);
            if (n > 0) {
                // Bytes once read are always handed on; the wake-up never travels through the pipe.
                const QString text = FOnCharDecoding(QByteArray(buffer, static_cast<qsizetype>(n)));
                if (!text.isEmpty()) {
                    FSyncString.Add(text);
                    FEvent.set();
                }
                continue;
            }
            if (n == 0)
                break; // every writer has closed the pipe
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                break;
            if (errno != EAGAIN)
                throw pipeError(errno);
            if (pollRetry(fds, 2, -1) < 0)
                throw pipeError(errno);
            if (fds[1].revents != 0)
                break;
        }
    } catch (const std::exception& e) {
        debugOutput(QStringLiteral("EXCEPTION: TReadPipe Execute ") + QString::fromUtf8(e.what()));
        FError = std::current_exception();
        FFailed = true;
        FEvent.set(); // the worker learns of it at once
    }
}

// --- worker

// What the worker hands to the GUI thread in one queued call: the events of a block in their order,
// with their texts in one list beside them (lines are handed over in blocks, not one heap item each).
struct TDosThread::Delivery {
    enum Kind : quint8 { NewChar, NewLine, LinesAdd, LinesOnly, Echo };
    struct Op {
        Kind kind;
        quint8 flag = 0;  // NewLine: the TOutputType; Echo: the echo replaces the last entry
        char16_t ch = 0;  // NewChar
        qint32 count = 1; // LinesAdd: lines in a row
    };
    // Texts in the order the ops use them: LinesAdd one per line, NewLine and LinesOnly one,
    // Echo two (the echo, then the partial line the entry it replaces must hold).
    std::vector<Op> ops;
    QStringList texts;
};

TDosThread::TDosThread(TDosCommand* AOwner, std::shared_ptr<detail::DosShared> AShared, GuiThread& AGui,
                       TDosRunSettings ASettings)
    : FOwner(AOwner), FShared(std::move(AShared)), FGui(AGui),
      FSettings(std::make_shared<const TDosRunSettings>(std::move(ASettings))),
      FDelivery(std::make_unique<Delivery>()) {}

TDosThread::~TDosThread() {
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TDosThread::Start() {
    DoEndStatus(esStill_Active);
    FThread = std::thread([this] { Execute(); });
}

void TDosThread::Terminate() {
    FTerminated = true;
    FTerminateEvent.set();
}

void TDosThread::Abandon() {
    {
        std::lock_guard lock(FCallMutex);
        FAbandoned = true;
    }
    FCallDone.notify_all();
    Terminate();
}

void TDosThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TDosThread::DoEndStatus(TEndStatus value) {
    FShared->endStatus.exchange(value);
}

QString TDosThread::DoCharDecoding(const QByteArray& bytes) {
    return FOwner->DoCharDecoding(FOwner, bytes);
}

void TDosThread::Execute() {
    pthread_setname_np(pthread_self(), "TDosThread");
    // A write to a child that has gone must come back as EPIPE, not end the program: SIGPIPE is
    // directed at the writing thread, so blocking it here is enough. The child gets it back by default.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    auto fail = [this](const char* what) {
        debugOutput(QStringLiteral("EXCEPTION: TDosThread ") + QString::fromUtf8(what));
        if (!FFatalException)
            FFatalException = std::current_exception();
    };
    try {
        runChild();
    } catch (const std::exception& e) {
        fail(e.what());
    }
    try {
        finishRun();
    } catch (const std::exception& e) {
        fail(e.what());
    }
    closeHandles();
    if (FFatalException)
        DoEndStatus(esError);
    FGui.post([self = shared_from_this()] {
        if (!self->FShared->ownerGone)
            self->FShared->owner->ThreadTerminated(self.get());
    });
}

void TDosThread::spawnChild() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw pipeError(errno);
    FRead = out[0];
    FWrite = out[1];
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw pipeError(errno);
    FInputRead = in[0];
    FInputWrite = in[1];
    for (int* fd : {&FRead, &FWrite, &FInputRead, &FInputWrite})
        moveAboveStandard(*fd);
    // Input is written without blocking, so that Stop and the time-outs still work while a child
    // does not read its input.
    if (::fcntl(FInputWrite, F_SETFL, ::fcntl(FInputWrite, F_GETFL) | O_NONBLOCK) != 0)
        throw pipeError(errno);

    const QString& commandLine = FSettings->CommandLine;
    auto processError = [&commandLine](int error) {
        return ECreateProcessError(QStringLiteral("Error creating Process: %1 - (%2)")
                                       .arg(commandLine, systemMessage(error))
                                       .toStdString());
    };
    const QStringList args = zeqSplitCommandLine(commandLine);
    if (args.isEmpty() || args.first().isEmpty())
        throw processError(ENOENT);
    std::vector<QByteArray> argBytes;
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The inherited environment, then the listed entries; a listed entry does not replace an
    // inherited one of the same name (so the child sees one value, the inherited one).
    std::vector<QByteArray> envBytes;
    std::vector<char*> envp;
    char** childEnv = environ;
    if (!FSettings->Environment.isEmpty()) {
        std::set<QByteArray> names;
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
            QByteArray entry(*e);
            names.insert(entry.left(entry.indexOf('=')));
            envBytes.push_back(std::move(entry));
        }
        for (const QString& listed : FSettings->Environment) {
            QByteArray entry = listed.toLocal8Bit();
            if (names.insert(entry.left(entry.indexOf('='))).second)
                envBytes.push_back(std::move(entry));
        }
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        childEnv = envp.data();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, FInputRead, 0);
    posix_spawn_file_actions_adddup2(&actions, FWrite, 1);
    posix_spawn_file_actions_adddup2(&actions, FWrite, 2);
    QByteArray dir = FSettings->CurrentDir.toLocal8Bit();
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // Only the three standard handles reach the child, whatever else the program holds open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A new session stands in for the new console: no controlling terminal, no terminal signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Linux keeps the nice value per thread and a child inherits it from the thread that spawns it,
    // so this thread takes the run's priority first; raising it without the privilege is refused
    // and the child then keeps the program's own.
    if (const std::optional<int> nice = zeqNiceForPriority(FSettings->Priority))
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), *nice);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), childEnv);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw processError(rc);
    FChildCreated = true;
    FProcessInformation.dwProcessId = pid;
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        FKilled = true;
        siginfo_t info{};
        while (::waitid(P_PID, pid, &info, WEXITED) == -1 && errno == EINTR) {
        }
        FExited = true;
        throw pipeError(error);
    }
    FProcessInformation.hProcess = pidfd;
}

void TDosThread::runChild() {
    spawnChild();
    FGui.post([shared = FShared, info = FProcessInformation] {
        if (!shared->ownerGone)
            shared->owner->FProcessInformation = info;
    });
    closeFd(FWrite);
    closeFd(FInputRead);
    FReader =
        std::make_unique<TReadPipe>(FRead, [this](const QByteArray& bytes) { return DoCharDecoding(bytes); });
    FPendingLine.clear();
    FLineBeginned = false;
    readExitCode();

    waitLoop();

    TEndStatus status;
    if (!FExited) {
        FCanTerminate = true;
        status = Terminated() ? esStop : esTime;
        DoEndStatus(status);
        DoTerminateProcess();
    } else {
        status = esProcess;
        DoEndStatus(status);
        FCanTerminate = false;
    }
    // The reader stops before the rest of the output is drained, so nothing is read twice.
    FReader->Terminate();
    FReader->WaitFor();
    if (std::exception_ptr error = FReader->Error())
        std::rethrow_exception(error);
    if (status != esStop)
        drainOutput();
    if (!FPendingLine.isEmpty()) {
        DoLinesAdd(FPendingLine);
        DoNewLine(FPendingLine, otEntireLine);
        flushDelivery();
    }
}

void TDosThread::waitLoop() {
    TProcessTimer* timer = FSettings->Timer;
    pollfd fds[5] = {
        {FReader->Event().fd(), POLLIN, 0},
        {FInputLines.Event().fd(), POLLIN, 0},
        {FProcessInformation.hProcess, POLLIN, 0},
        {FTerminateEvent.fd(), POLLIN, 0},
        {timer != nullptr ? timer->Event().fd() : -1, POLLIN, 0},
    };
    for (;;) {
        if (pollRetry(fds, 5, -1) < 0)
            throw pipeError(errno);
        // Every ready source is served, in the order of the original's wait, so that a steady flow
        // of output cannot starve the input, the child's end or the timer.
        if (fds[0].revents != 0) {
            FReader->Event().reset();
            if (std::exception_ptr error = FReader->Error())
                std::rethrow_exception(error);
            while (FReader->ReadString().Length() > 0 && !Terminated())
                DoReadLine();
        }
        if (fds[1].revents != 0) {
            FInputLines.Event().reset();
            if (FInputLines.Count() > 0 && !Terminated()) {
                DoSendLine();
                if (FInputLines.Count() > 0)
                    FInputLines.Event().set();
            }
        }
        if (fds[2].revents != 0)
            readExitCode();
        if (fds[4].revents != 0)
            timer->Event().reset();
        if (Terminated() || FExited || timedOut())
            return;
    }
}

bool TDosThread::timedOut() const {
    const TProcessTimer* timer = FSettings->Timer;
    if (timer == nullptr)
        return false;
    return (FSettings->MaxTimeAfterBeginning > 0 &&
            timer->SinceBeginning() > FSettings->MaxTimeAfterBeginning) ||
           (FSettings->MaxTimeAfterLastOutput > 0 &&
            timer->SinceLastOutput() > FSettings->MaxTimeAfterLastOutput);
}

bool TDosThread::readExitCode() {
    if (!FChildCreated || FExited)
        return FExited;
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, FProcessInformation.dwProcessId, &info, WEXITED | WNOHANG)) == -1 &&
           errno == EINTR) {
    }
    if (r == -1) {
        // Someone else reaped it (SIGCHLD ignored by the program): it has ended, its code is lost.
        if (errno == ECHILD) {
            FExited = true;
            FExitCode = 0;
            return true;
        }
        throw pipeError(errno);
    }
    if (info.si_pid == 0)
        return false;
    FExited = true;
    if (info.si_code == CLD_EXITED)
        FExitCode = static_cast<quint32>(info.si_status);
    else if (FKilled && info.si_status == SIGKILL)
        FExitCode = 0; // ended by the runner, as with an exit code of 0
    else
        FExitCode = 128 + static_cast<quint32>(info.si_status);
    return true;
}

void TDosThread::DoTerminateProcess() {
    FCanTerminate = true;
    if (FSettings->OnTerminateProcess && !FAbandoned.load()) {
        struct Call {
            bool done = false;
            bool canTerminate = true;
        };
        auto call = std::make_shared<Call>();
        auto self = shared_from_this();
        // Marks the call done however it ends: run, or dropped unrun with its queue.
        std::shared_ptr<void> finished(nullptr, [self, call](void*) {
            {
                std::lock_guard lock(self->FCallMutex);
                call->done = true;
            }
            self->FCallDone.notify_all();
        });
        FGui.post([self, call, finished] {
            if (self->FShared->ownerGone || self->FAbandoned.load())
                return;
            bool canTerminate = true;
            try {
                self->FSettings->OnTerminateProcess(self->FShared->owner, canTerminate);
            } catch (...) {
                self->FShared->owner->showError(std::current_exception());
            }
            std::lock_guard lock(self->FCallMutex);
            call->canTerminate = canTerminate;
        });
        finished.reset();
        std::unique_lock lock(FCallMutex);
        FCallDone.wait(lock, [&] { return call->done || FAbandoned.load(); });
        if (call->done && !FAbandoned.load())
            FCanTerminate = call->canTerminate;
    }
    if (FCanTerminate) {
        FKilled = true;
        if (pidfdSendSignal(FProcessInformation.hProcess, SIGKILL) != 0 && errno != ESRCH)
            ::kill(FProcessInformation.dwProcessId, SIGKILL);
    }
}

void TDosThread::drainOutput() {
    // What the reader read and the worker has not split yet.
    while (FReader->ReadString().Length() > 0)
        DoReadLine();
    // What the child wrote before it ended and nobody has read: only what is in the pipe now, so a
    // grandchild that keeps writing cannot hold the run.
    int waiting = 0;
    if (::ioctl(FRead, FIONREAD, &waiting) != 0)
        waiting = 0;
    ::fcntl(FRead, F_SETFL, ::fcntl(FRead, F_GETFL) | O_NONBLOCK);
    char buffer[TReadPipe::BlockSize];
    while (waiting > 0) {
        const ssize_t n =
            ::read(FRead, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(waiting)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        waiting -= static_cast<int>(n);
        FReader->ReadString().Add(DoCharDecoding(QByteArray(buffer, static_cast<qsizetype>(n))));
        DoReadLine();
    }
    FReader->ReadString().Add(FOwner->finishCharDecoding());
    DoReadLine();
}

void TDosThread::DoReadLine() {
    // Taking the whole text at once is reading it and deleting that many characters from its start.
    const QString text = FReader->ReadString().Take();
    if (text.isEmpty())
        return;
    const bool reportChars = static_cast<bool>(FSettings->OnNewChar);
    QString current = FPendingLine;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype segment = 0; // start of the run of plain characters not yet appended to current
    bool lineEnded = false;
    // SinceLastOutput is reset once per block in which a line ended: the timer counts whole seconds.
    auto newOutput = [&] {
        if (lineEnded && FSettings->Timer != nullptr)
            FSettings->Timer->NewOutput();
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (Terminated()) {
            newOutput();
            flushDelivery(); // what was reported so far still goes out; the pending line stays
            return;
        }
        const QChar c = p[i];
        if (reportChars)
            DoNewChar(c);
        const char16_t u = c.unicode();
        if (u > u'\r')
            continue;
        if (u == 0) {
            current.append(p + segment, i - segment);
            segment = i + 1;
        } else if (u == u'\r' || u == u'\n') {
            if (u == u'\n' && i > 0 && p[i - 1] == QLatin1Char('\r')) {
                segment = i + 1;
                continue;
            }
            // A line that lies whole in this text gets a string of its own size.
            const QString line = current.isEmpty() ? QString(p + segment, i - segment)
                                                   : std::move(current.append(p + segment, i - segment));
            current = QString();
            segment = i + 1;
            lineEnded = true;
            DoLinesAdd(line);
            DoNewLine(line, otEntireLine);
        }
    }
    newOutput();
    current.append(p + segment, n - segment);
    FPendingLine = current;
    // A partial line is pending exactly while the last block ended inside a line.
    FLineBeginned = !current.isEmpty();
    if (FLineBeginned)
        DoNewLine(current, otBeginningOfLine);
    flushDelivery();
}

void TDosThread::DoSendLine() {
    QString line = FInputLines.get_Strings(0);
    const bool eol = !line.isEmpty() && line[0] == EolCh[1];
    if (eol)
        line += QStringLiteral("\r\n");
    const QString rest = line.mid(1);
    if (!rest.isEmpty()) {
        QByteArray bytes;
        FOwner->DoCharEncoding(FOwner, rest, bytes);
        if (writeInput(bytes) && FSettings->InputToOutput)
            addEcho(eol ? rest.chopped(2) : rest);
    }
    FInputLines.Delete(0);
}

bool TDosThread::writeInput(const QByteArray& bytes) {
    TProcessTimer* timer = FSettings->Timer;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(FInputWrite, data, static_cast<size_t>(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The child is not reading: wait for room, but still give way to Stop and the time-outs.
            pollfd fds[3] = {{FInputWrite, POLLOUT, 0},
                             {FTerminateEvent.fd(), POLLIN, 0},
                             {timer != nullptr ? timer->Event().fd() : -1, POLLIN, 0}};
            if (pollRetry(fds, 3, -1) < 0)
                throw pipeError(errno);
            if (fds[1].revents != 0)
                return false;
            if (fds[2].revents != 0) {
                timer->Event().reset();
                if (timedOut())
                    return false;
            }
            continue;
        }
        throw pipeError(n < 0 ? errno : EIO);
    }
    return true;
}

void TDosThread::addEcho(const QString& sent) {
    // The echo completes a pending partial line of the child's; that partial line is the child's
    // output and goes to Lines, and the echo replaces the last OutputLines entry only when that
    // entry is the partial line (put there by the application's own OnNewLine handler). OnNewLine
    // then reports the pending line: the completed line when OutputLines took the echo, the partial
    // line alone without OutputLines, and an empty text when no partial line was pending.
    const bool closesPartial = FLineBeginned;
    if (closesPartial) {
        FDelivery->ops.push_back({Delivery::LinesOnly});
        FDelivery->texts.append(FPendingLine);
    }
    if (FSettings->OutputLines != nullptr) {
        FDelivery->ops.push_back({Delivery::Echo, closesPartial});
        FDelivery->texts.append(closesPartial ? FPendingLine + sent : sent);
        FDelivery->texts.append(FPendingLine);
        if (closesPartial)
            FPendingLine += sent;
    }
    DoNewLine(FPendingLine, otEntireLine);
    FPendingLine.clear();
    FLineBeginned = false;
    flushDelivery();
}

void TDosThread::DoLinesAdd(const QString& line) {
    std::vector<Delivery::Op>& ops = FDelivery->ops;
    if (!ops.empty() && ops.back().kind == Delivery::LinesAdd)
        ++ops.back().count;
    else
        ops.push_back({Delivery::LinesAdd});
    FDelivery->texts.append(line);
}

void TDosThread::DoNewChar(QChar ch) {
    if (FSettings->OnNewChar)
        FDelivery->ops.push_back({Delivery::NewChar, 0, ch.unicode()});
}

void TDosThread::DoNewLine(const QString& line, TOutputType type) {
    if (FSettings->OnNewLine) {
        FDelivery->ops.push_back({Delivery::NewLine, static_cast<quint8>(type)});
        FDelivery->texts.append(line);
    }
}

void TDosThread::flushDelivery() {
    if (FDelivery->ops.empty())
        return;
    // One queued call per block keeps a fast child from flooding the GUI thread's queue; the ops
    // run in the order they were made. The next block's lists start at this one's size.
    auto batch = std::shared_ptr<Delivery>(std::move(FDelivery));
    FDelivery = std::make_unique<Delivery>();
    FDelivery->ops.reserve(batch->ops.size());
    FDelivery->texts.reserve(batch->texts.size());
    FGui.post([shared = FShared, settings = FSettings, batch] { deliver(*shared, *settings, *batch); });
}

void TDosThread::deliver(detail::DosShared& shared, const TDosRunSettings& settings, Delivery& delivery) {
    QStringList& texts = delivery.texts;
    qsizetype next = 0; // the next op's first text
    for (const Delivery::Op& op : delivery.ops) {
        if (shared.ownerGone)
            return;
        TDosCommand* owner = shared.owner;
        QStringList* outputLines = settings.OutputLines;
        const qsizetype at = next;
        next += op.kind == Delivery::NewChar    ? 0
                : op.kind == Delivery::Echo     ? 2
                : op.kind == Delivery::LinesAdd ? op.count
                                                : 1;
        try {
            switch (op.kind) {
            case Delivery::NewChar:
                settings.OnNewChar(owner, QChar(op.ch));
                break;
            case Delivery::NewLine:
                settings.OnNewLine(owner, texts.at(at), static_cast<TOutputType>(op.flag));
                break;
            case Delivery::LinesAdd:
                // No handler runs between these lines, so they are added as one block; the texts
                // are not used again and move into Lines.
                if (outputLines != nullptr) {
                    for (qsizetype i = at; i < next; ++i)
                        outputLines->append(texts.at(i));
                    shared.outputLinesSeen = outputLines->size();
                }
                if (at == 0 && next == texts.size())
                    owner->FLines.append(std::move(texts));
                else
                    for (qsizetype i = at; i < next; ++i)
                        owner->FLines.append(std::move(texts[i]));
                break;
            case Delivery::LinesOnly:
                owner->FLines.append(texts.at(at));
                break;
            case Delivery::Echo:
                if (outputLines != nullptr) {
                    if (op.flag != 0 && outputLines->size() > shared.outputLinesSeen &&
                        outputLines->last() == texts.at(at + 1))
                        outputLines->last() = texts.at(at);
                    else
                        outputLines->append(texts.at(at));
                    shared.outputLinesSeen = outputLines->size();
                }
                break;
            }
        } catch (...) {
            // Exceptions of the application's handlers never cross the GUI thread's event loop.
            if (!shared.ownerGone)
                shared.owner->showError(std::current_exception());
        }
    }
}

void TDosThread::finishRun() {
    if (FChildCreated && !FExited) {
        if (FCanTerminate) {
            pollfd fd{FProcessInformation.hProcess, POLLIN, 0};
            pollRetry(&fd, 1, 1000);
        }
        readExitCode();
        if (!FExited)
            reapInBackground(FProcessInformation.dwProcessId);
    }
    if (FReader) {
        FReader->Terminate();
        FReader->WaitFor();
        FReader.reset();
    }
}

void TDosThread::closeHandles() {
    closeFd(FProcessInformation.hProcess);
    closeFd(FRead);
    closeFd(FWrite);
    closeFd(FInputRead);
    closeFd(FInputWrite);
}

} // namespace zeq
