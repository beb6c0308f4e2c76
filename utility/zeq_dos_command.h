#pragma once
// Console-command runner: runs a console program as a child process whose standard input, output
// and error are pipes of its own, reads its output and splits it into lines, reports lines and
// single characters on the GUI thread, collects the lines, sends lines of input, ends the child on
// request or after a time-out and reports how the run ended. The work is done by a worker thread and
// a reader thread (zeq_dos_thread.h); this is the component the application sees.
//
// On Linux the command line is split into arguments by the Windows C runtime's quoting rules
// (zeqSplitCommandLine) and the program is started directly with a PATH search, never through a
// shell. The child gets its own session, the output pipe on both standard output and standard
// error, the input pipe on standard input and no other descriptor.
#include "platform/core/gui_thread.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zeq {

class TDosCommand;
class TDosThread;
class TProcessTimer;

enum TEndStatus {
    esStop,         // stopped by Stop
    esProcess,      // the child ended by itself
    esStill_Active, // a run is under way
    esNone,         // no run yet
    esError,        // the worker failed
    esTime,         // ended by a time-out
};

enum TOutputType {
    otEntireLine,      // a complete line
    otBeginningOfLine, // the beginning of a line whose end has not come yet, such as a prompt
};

QString endStatusName(TEndStatus status);

// Event types; the sender is the runner.
using TCharDecoding = std::function<QString(TDosCommand* ASender, const QByteArray& ABuf)>;
using TCharEncoding = std::function<void(TDosCommand* ASender, const QString& AChars, QByteArray& AOutBuf)>;
using TNewLineEvent =
    std::function<void(TDosCommand* ASender, const QString& ANewLine, TOutputType AOutputType)>;
using TNewCharEvent = std::function<void(TDosCommand* ASender, QChar ANewChar)>;
using TErrorEvent = std::function<void(TDosCommand* ASender, const std::exception& AE, bool& AHandled)>;
using TTerminateProcessEvent = std::function<void(TDosCommand* ASender, bool& ACanTerminate)>;
using TNotifyEvent = std::function<void(TDosCommand* ASender)>;

// Errors; what() is UTF-8.
class EDosCommand : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECreatePipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECreateProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EProcessTimer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The class name shown with an error ("EDosCommand", ..., "Exception" for any other).
QString dosErrorClassName(const std::exception& e);

// End-of-line marker of queued input lines: index false is a blank, true "_".
extern const QChar EolCh[2];

// The child once it has started. The process handle is a pidfd, valid only while the run lasts;
// Linux has no thread handle or id for it (-1 and 0).
struct TProcessInformation {
    int hProcess = -1;
    int hThread = -1;
    int dwProcessId = 0;
    int dwThreadId = 0;
};

// Shows a worker error to the user: caption (the program's file name) and text (class name, CR LF,
// message). The default shows an application-modal error box when a QApplication exists, otherwise
// writes to standard error. Tests install a recorder.
using TDosErrorPresenter = std::function<void(const QString& caption, const QString& text)>;
void setDosErrorPresenter(TDosErrorPresenter presenter);

namespace detail {
// What the runner shares with the worker of each run.
struct DosShared {
    TDosCommand* owner = nullptr; // dereferenced only on the GUI thread while !ownerGone
    bool ownerGone = false;       // GUI thread only
    std::atomic<int> endStatus{esNone};
    qsizetype outputLinesSeen = 0; // GUI thread only: OutputLines' size after the runner's last add
};
} // namespace detail

class TDosCommand : public QObject {
public:
    // AGui is the GUI thread that receives the queued calls and runs the run timer.
    explicit TDosCommand(QObject* AOwner = nullptr, GuiThread& AGui = defaultGuiThread());
    // Stops a run that is under way: its handlers are dropped, the child is ended and the worker is
    // joined before the lists and the timer go.
    ~TDosCommand() override;

    TDosCommand(const TDosCommand&) = delete;
    TDosCommand& operator=(const TDosCommand&) = delete;

    // Design-time properties.
    const QString& CommandLine() const { return FCommandLine; }
    void setCommandLine(const QString& v) { FCommandLine = v; }
    const QString& CurrentDir() const { return FCurrentDir; }
    void setCurrentDir(const QString& v) { FCurrentDir = v; }
    QStringList& Environment() { return FEnvironment; }
    const QStringList& Environment() const { return FEnvironment; }
    bool InputToOutput() const { return FInputToOutput; }
    void setInputToOutput(bool v) { FInputToOutput = v; }
    int MaxTimeAfterBeginning() const { return FMaxTimeAfterBeginning; }
    void setMaxTimeAfterBeginning(int v) { FMaxTimeAfterBeginning = v; }
    int MaxTimeAfterLastOutput() const { return FMaxTimeAfterLastOutput; }
    void setMaxTimeAfterLastOutput(int v) { FMaxTimeAfterLastOutput = v; }
    const TCharDecoding& OnCharDecoding() const { return FOnCharDecoding; }
    void setOnCharDecoding(TCharDecoding v); // raises "DosCommand still running" during a run
    const TCharEncoding& OnCharEncoding() const { return FOnCharEncoding; }
    void setOnCharEncoding(TCharEncoding v); // raises "DosCommand still running" during a run
    void setOnExecuteError(TErrorEvent v) { FonExecuteError = std::move(v); }
    void setOnNewChar(TNewCharEvent v) { FOnNewChar = std::move(v); }
    void setOnNewLine(TNewLineEvent v) { FOnNewLine = std::move(v); }
    void setOnTerminated(TNotifyEvent v) { FOnTerminated = std::move(v); }
    void setOnTerminateProcess(TTerminateProcessEvent v) { FOnTerminateProcess = std::move(v); }

    // Public properties.
    TEndStatus EndStatus() const { return static_cast<TEndStatus>(FShared->endStatus.load()); }
    quint32 ExitCode() const { return FExitCode; }
    bool IsRunning() const { return FThread != nullptr; }
    const QStringList& Lines() const { return FLines; }
    QStringList* OutputLines() const { return FOutputLines; }
    void setOutputLines(QStringList* v) { FOutputLines = v; }
    int Priority() const { return FPriority; }
    void setPriority(int v) { FPriority = v; }
    const TProcessInformation& ProcessInformation() const { return FProcessInformation; }

    // Starts a run. Raises "DosCommand still running" during a run and "No Commandline to execute"
    // for an empty command line.
    void Execute();
    // Queues one input line; with AEol it is sent with CR LF after it. Raises "DosCommand not
    // running" without a run.
    void SendLine(const QString& AValue, bool AEol);
    // Asks the worker of a run under way to end; the child is then ended with the end status esStop.
    void Stop();

    // The coders the worker threads call. The default decoding is UTF-8 (the Linux locale's code
    // page) and carries an incomplete multi-byte sequence from one block to the next.
    virtual QString DoCharDecoding(TDosCommand* ASender, const QByteArray& ABuf);
    virtual void DoCharEncoding(TDosCommand* ASender, const QString& AChars, QByteArray& AOutBuf);

    // The end handler the worker queues to the GUI thread when it has ended.
    void ThreadTerminated(TDosThread* ASender);

private:
    friend class TDosThread;
    // Decodes what the default decoder still holds at the end of a run (U+FFFD for a sequence cut
    // off by the end of the output).
    QString finishCharDecoding();
    void showError(const std::exception_ptr& error);

    QString FCommandLine;
    QString FCurrentDir;
    QStringList FEnvironment;
    quint32 FExitCode = 0;
    bool FInputToOutput = false;
    QStringList FLines;
    int FMaxTimeAfterBeginning = 0;
    int FMaxTimeAfterLastOutput = 0;
    TCharDecoding FOnCharDecoding;
    TCharEncoding FOnCharEncoding;
    TErrorEvent FonExecuteError;
    TNewCharEvent FOnNewChar;
    TNewLineEvent FOnNewLine;
    TNotifyEvent FOnTerminated;
    TTerminateProcessEvent FOnTerminateProcess;
    QStringList* FOutputLines = nullptr;
    int FPriority = 32;
    std::shared_ptr<TDosThread> FThread;
    std::unique_ptr<TProcessTimer> FTimer;
    TProcessInformation FProcessInformation;

    GuiThread& FGui;
    std::shared_ptr<detail::DosShared> FShared;
    QByteArray FDecodeCarry; // the default decoder's incomplete trailing sequence
};

} // namespace zeq
