#pragma once
// The threads of the console-command runner: the worker TDosThread (pipes, child process, waiting,
// line splitting, input, ending the child), the reader TReadPipe (blocks on the child's output pipe),
// the run timer TProcessTimer (seconds since the start and since the last output line, ticking on the
// GUI thread) and two locked containers, TInputLines (the input queue) and TSyncString (decoded
// output not yet split into lines).
//
// Waiting is poll() over descriptors: an eventfd for every wake-up source and a pidfd for the
// child's end. The child is ended with SIGKILL.
#include "utility/zeq_dos_command.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace zeq {

// Splits a command line into arguments by the Windows C runtime's rules: blanks and tabs separate;
// double quotes group (in the program name they only group); inside quotes "" is one quote;
// 2n backslashes before a quote give n backslashes and the quote groups, 2n+1 give n backslashes and
// a literal quote; other backslashes are literal.
QStringList zeqSplitCommandLine(const QString& commandLine);

// Nice value for the original's priority class flags (idle 64 -> 19, below normal 16384 -> 10,
// normal 32 -> 0, above normal 32768 -> -5, high 128 -> -10, realtime 256 -> -20; the lowest class
// wins when several are set); nullopt keeps the runner's own priority.
std::optional<int> zeqNiceForPriority(int priorityFlags);

// A waitable object that stays set until read (an eventfd).
class TEventFd {
public:
    TEventFd(); // raises ECreatePipeError
    ~TEventFd();
    TEventFd(const TEventFd&) = delete;
    TEventFd& operator=(const TEventFd&) = delete;
    int fd() const { return fd_; }
    void set();   // signals it
    void reset(); // clears it
private:
    int fd_ = -1;
};

class TInputLines {
public:
    // Appends, releases the lock, then sets the event; returns the new index.
    int Add(const QString& AValue);
    int Count();
    void Delete(int AIndex);
    void LockList() { FLock.lock(); }
    void UnlockList() { FLock.unlock(); }
    QString get_Strings(int AIndex);
    void set_Strings(int AIndex, const QString& AValue);
    TEventFd& Event() { return FEvent; }

private:
    std::mutex FLock;
    TEventFd FEvent;
    QStringList FList;
};

class TSyncString {
public:
    void Add(const QString& AValue);
    // Removes ACount characters from the 1-based position APos.
    void Delete(int APos, int ACount);
    QString Value() const;
    // The whole text, removed under one lock (Value followed by Delete of what it gave).
    QString Take();
    void setValue(const QString& AValue);
    int Length() const;

private:
    mutable std::shared_mutex FLock;
    QString FValue;
};

class TProcessTimer {
public:
    explicit TProcessTimer(GuiThread& gui);
    ~TProcessTimer(); // disables the timer first
    TProcessTimer(const TProcessTimer&) = delete;
    TProcessTimer& operator=(const TProcessTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    // Raises EProcessTimer "could not start timer" / "could not kill timer". GUI thread.
    void setEnabled(bool AValue);
    TEventFd& Event() { return FState->FEvent; }
    int SinceBeginning() const;
    int SinceLastOutput() const;

    void Beginning(); // both counters to 0, enabled
    void Ending();    // disabled
    void NewOutput(); // SinceLastOutput to 0 (any thread)

private:
    // Shared with the tick closure, which runs on the GUI thread and outlives nothing.
    struct State {
        mutable std::mutex FCriticalSection;
        std::atomic<int> FSinceBeginning{0};
        std::atomic<int> FSinceLastOutput{0};
        TEventFd FEvent;
    };
    GuiThread& FGui;
    std::shared_ptr<State> FState;
    bool FEnabled = false;
    int FID = 0;
};

class TReadPipe {
public:
    using Decoder = std::function<QString(const QByteArray&)>;
    // Starts at once. AReadStdout stays the caller's; it is switched to non-blocking reads.
    TReadPipe(int AReadStdout, Decoder AOnCharDecoding);
    ~TReadPipe(); // terminates and waits
    TReadPipe(const TReadPipe&) = delete;
    TReadPipe& operator=(const TReadPipe&) = delete;

    TEventFd& Event() { return FEvent; }
    TSyncString& ReadString() { return FSyncString; }
    // Asks the reader to end and wakes a blocked read through its own wake-up event (never through
    // the output pipe, which may be full).
    void Terminate();
    void WaitFor();
    // The error that ended the reader, if any.
    std::exception_ptr Error() const;

    static constexpr int BlockSize = 1024;

private:
    void Execute();

    TEventFd FEvent; // data is waiting
    TEventFd FWake;  // stands in for the write end the original wrote wake-up bytes into
    Decoder FOnCharDecoding;
    int Fread_stdout;
    TSyncString FSyncString;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFailed{false};
    std::exception_ptr FError; // written before FFailed is set
    std::thread FThread;
};

// The settings of one run, taken from the runner when the run starts.
struct TDosRunSettings {
    QString CommandLine;
    QString CurrentDir;
    QStringList Environment;
    QStringList* OutputLines = nullptr;
    TProcessTimer* Timer = nullptr;
    int MaxTimeAfterBeginning = 0;
    int MaxTimeAfterLastOutput = 0;
    TNewLineEvent OnNewLine;
    TNewCharEvent OnNewChar;
    TTerminateProcessEvent OnTerminateProcess;
    int Priority = 32;
    bool InputToOutput = false;
};

class TDosThread : public std::enable_shared_from_this<TDosThread> {
public:
    static constexpr quint32 StillActive = 259;

    TDosThread(TDosCommand* AOwner, std::shared_ptr<detail::DosShared> AShared, GuiThread& AGui,
               TDosRunSettings ASettings);
    ~TDosThread();
    TDosThread(const TDosThread&) = delete;
    TDosThread& operator=(const TDosThread&) = delete;

    // Sets the end status esStill_Active and starts the thread.
    void Start();
    TInputLines& InputLines() { return FInputLines; }
    // Asks the worker to end.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // The runner is going away: no handler is called any more and no call waits for the GUI thread.
    void Abandon();
    void WaitFor();
    // Valid once the thread has ended.
    quint32 ExitCode() const { return FExitCode; }
    std::exception_ptr FatalException() const { return FFatalException; }

private:
    struct Delivery;
    static void deliver(detail::DosShared& shared, const TDosRunSettings& settings, Delivery& delivery);
    void Execute();
    void runChild();
    void finishRun();
    void closeHandles();
    void spawnChild();
    void waitLoop();
    bool readExitCode();
    bool timedOut() const;
    void drainOutput();
    void DoReadLine();
    void DoSendLine();
    bool writeInput(const QByteArray& bytes);
    void DoTerminateProcess();
    void DoEndStatus(TEndStatus value);
    void DoLinesAdd(const QString& line);
    void addEcho(const QString& sent);
    void DoNewChar(QChar ch);
    void DoNewLine(const QString& line, TOutputType type);
    void flushDelivery();
    QString DoCharDecoding(const QByteArray& bytes);

    TDosCommand* FOwner;
    std::shared_ptr<detail::DosShared> FShared;
    GuiThread& FGui;
    std::shared_ptr<const TDosRunSettings> FSettings; // shared with the queued calls
    TInputLines FInputLines;
    TEventFd FTerminateEvent; // stays set once set
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FAbandoned{false};

    // Worker-thread state.
    TProcessInformation FProcessInformation;
    int FRead = -1, FWrite = -1;           // output pipe: the worker's read end, the child's write end
    int FInputRead = -1, FInputWrite = -1; // input pipe: the child's read end, the worker's write end
    bool FChildCreated = false;
    bool FExited = false;
    bool FKilled = false;
    quint32 FExitCode = StillActive;
    bool FCanTerminate = false;
    std::unique_ptr<TReadPipe> FReader;
    QString FPendingLine;
    bool FLineBeginned = false;
    std::unique_ptr<Delivery> FDelivery;
    std::exception_ptr FFatalException;

    // The wait for OnTerminateProcess on the GUI thread, which Abandon() cuts short.
    std::mutex FCallMutex;
    std::condition_variable FCallDone;

    std::thread FThread;
};

} // namespace zeq
