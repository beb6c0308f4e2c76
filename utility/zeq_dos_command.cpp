/*
 * Implements the side of the console-command runner the application sees. Execute copies the
 * properties into TDosRunSettings and starts a TDosThread, which shares a DosShared block with the
 * runner. The worker calls DoCharDecoding and DoCharEncoding, and when it has ended
 * ThreadTerminated collects the exit code, stops the timer, reports a worker error and calls
 * OnTerminated. Errors go to an installed presenter, else to a message box, else to stderr.
 */
#include "utility/zeq_dos_command.h"

#include "utility/zeq_dos_thread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

namespace zeq {

// SendLine puts one of these in front of each queued line, so the line's first character carries
// the AEol flag.
const QChar EolCh[2] = {QLatin1Char(' '), QLatin1Char('_')};

namespace {

TDosErrorPresenter& presenterSlot() {
    static TDosErrorPresenter presenter;
    return presenter;
}

// Without an application object the file name is taken from the /proc/self/exe link; it is empty
// when that link cannot be read.
QString programFileName() {
    if (QCoreApplication::instance() != nullptr)
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1);
}

void presentError(const QString& caption, const QString& text) {
    if (const TDosErrorPresenter& presenter = presenterSlot()) {
        presenter(caption, text);
        return;
    }
    // A QMessageBox needs widgets, so a plain QCoreApplication falls through to stderr.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

// Length of an incomplete UTF-8 sequence at the end of bytes (0 when the last sequence is complete
// or is no valid beginning at all, which the decoder then replaces).
qsizetype incompleteUtf8Tail(const QByteArray& bytes) {
    const qsizetype n = bytes.size();
    // At most three bytes are examined, since an unfinished sequence has at most three of its
    // bytes present.
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead byte
        const qsizetype need = c >= 0xF0 && c <= 0xF7 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Example: a buffer ending E2 82 finds the lead byte E2 at back 2 with need 3, so 2 bytes
        // are carried; ending E2 82 AC gives 0.
        return c >= 0xC0 && c <= 0xF7 && back < need ? back : 0;
    }
    return 0;
}

} // namespace

QString endStatusName(TEndStatus status) {
    switch (status) {
    case esStop:
        return QStringLiteral("esStop");
    case esProcess:
        return QStringLiteral("esProcess");
    case esStill_Active:
        return QStringLiteral("esStill_Active");
    case esNone:
        return QStringLiteral("esNone");
    case esError:
        return QStringLiteral("esError");
    case esTime:
        return QStringLiteral("esTime");
    }
    // Reached only for a value outside the enumerators.
    return QString::number(static_cast<int>(status));
}

QString dosErrorClassName(const std::exception& e) {
    // The four classes each derive directly from std::runtime_error, so at most one test matches.
    if (dynamic_cast<const EDosCommand*>(&e) != nullptr)
        return QStringLiteral("EDosCommand");
    if (dynamic_cast<const ECreatePipeError*>(&e) != nullptr)
        return QStringLiteral("ECreatePipeError");
    if (dynamic_cast<const ECreateProcessError*>(&e) != nullptr)
        return QStringLiteral("ECreateProcessError");
    if (dynamic_cast<const EProcessTimer*>(&e) != nullptr)
        return QStringLiteral("EProcessTimer");
    return QStringLiteral("Exception");
}

void setDosErrorPresenter(TDosErrorPresenter presenter) {
    presenterSlot() = std::move(presenter);
}

TDosCommand::TDosCommand(QObject* AOwner, GuiThread& AGui)
    : QObject(AOwner), FGui(AGui), FShared(std::make_shared<detail::DosShared>()) {
    FShared->owner = this;
}

TDosCommand::~TDosCommand() {
    // Queued calls still on their way find the runner gone and do nothing.
    FShared->ownerGone = true;
    if (FThread) {
        FThread->Abandon();
        // The worker holds a raw pointer to the timer, so it is joined here before FTimer is
        // reset.
        FThread->WaitFor();
        FThread.reset();
    }
    FTimer.reset();
}

void TDosCommand::setOnCharDecoding(TCharDecoding v) {
    if (FThread)
        throw EDosCommand("DosCommand still running");
    FOnCharDecoding = std::move(v);
}

void TDosCommand::setOnCharEncoding(TCharEncoding v) {
    if (FThread)
        throw EDosCommand("DosCommand still running");
    FOnCharEncoding = std::move(v);
}

void TDosCommand::Execute() {
    if (FThread)
        throw EDosCommand("DosCommand still running");
    if (FCommandLine.isEmpty())
        throw EDosCommand("No Commandline to execute");
    // The timer is made at the first run and reused by later runs.
    if (!FTimer)
        FTimer = std::make_unique<TProcessTimer>(FGui);
    FLines.clear();
    FTimer->Beginning();

    TDosRunSettings settings;
    settings.CommandLine = FCommandLine;
    settings.CurrentDir = FCurrentDir;
    settings.Environment = FEnvironment;
    settings.OutputLines = FOutputLines;
    settings.Timer = FTimer.get();
    settings.MaxTimeAfterBeginning = FMaxTimeAfterBeginning;
    settings.MaxTimeAfterLastOutput = FMaxTimeAfterLastOutput;
    settings.OnNewLine = FOnNewLine;
    settings.OnNewChar = FOnNewChar;
    settings.OnTerminateProcess = FOnTerminateProcess;
    settings.Priority = FPriority;
    settings.InputToOutput = FInputToOutput;

    // Cleared so that bytes left over from an earlier run do not begin this run's output.
    FDecodeCarry.clear();
    FProcessInformation = {};
    FShared->outputLinesSeen = FOutputLines != nullptr ? FOutputLines->size() : 0;
    try {
        auto thread = std::make_shared<TDosThread>(this, FShared, FGui, std::move(settings));
        thread->Start();
        // FThread is set only after Start returns, so if Start throws, IsRunning stays false and
        // Execute may be called again.
        FThread = std::move(thread);
    } catch (...) {
        // No worker: the timer must not go on ticking for a run that never started.
        try {
            FTimer->Ending();
        } catch (const EProcessTimer&) {
        }
        FShared->endStatus = esError;
        throw;
    }
}

void TDosCommand::SendLine(const QString& AValue, bool AEol) {
    if (!FThread)
        throw EDosCommand("DosCommand not running");
    // Raises when no run is under way.
    FThread->InputLines().Add(EolCh[AEol ? 1 : 0] + AValue);
}

void TDosCommand::Stop() {
    if (FThread)
        FThread->Terminate();
}

QString TDosCommand::DoCharDecoding(TDosCommand* ASender, const QByteArray& ABuf) {
    // With a handler installed the carry is never used, and finishCharDecoding then returns
    // nothing.
    if (FOnCharDecoding)
        return FOnCharDecoding(ASender, ABuf);
    if (ABuf.isEmpty())
        return {};
    // Without a carried sequence the block is decoded where it lies.
    const QByteArray bytes = FDecodeCarry.isEmpty() ? ABuf : FDecodeCarry + ABuf;
    const qsizetype tail = incompleteUtf8Tail(bytes);
    // The carried bytes are put in front of the next block, so a sequence split across two reads
    // decodes whole.
    FDecodeCarry = tail > 0 ? bytes.right(tail) : QByteArray();
    return QString::fromUtf8(QByteArrayView(bytes.constData(), bytes.size() - tail));
}

QString TDosCommand::finishCharDecoding() {
    if (FOnCharDecoding || FDecodeCarry.isEmpty())
        return {};
    const QString rest = QString::fromUtf8(FDecodeCarry);
    FDecodeCarry.clear();
    return rest;
}

void TDosCommand::DoCharEncoding(TDosCommand* ASender, const QString& AChars, QByteArray& AOutBuf) {
    if (FOnCharEncoding) {
        FOnCharEncoding(ASender, AChars, AOutBuf);
        return;
    }
    if (!AChars.isEmpty())
        AOutBuf.append(AChars.toUtf8());
}

void TDosCommand::ThreadTerminated(TDosThread* ASender) {
    // FThread is cleared first, so the handlers below already see IsRunning false and may start a
    // new run.
    std::shared_ptr<TDosThread> worker = std::move(FThread);
    // The worker is joined before its exit code and exception are read.
    ASender->WaitFor();
    FExitCode = ASender->ExitCode();
    std::exception_ptr error = ASender->FatalException();
    try {
        // A timer error is shown, but the worker error and OnTerminated are still handled.
        if (FTimer)
            FTimer->Ending();
    } catch (...) {
        showError(std::current_exception());
    }
    worker.reset();

    if (error) {
        try {
            if (FonExecuteError) {
                bool handled = false;
                // The error is rethrown only to pass it to the handler as a std::exception. A
                // handler that leaves AHandled false, or that throws, still gets the error shown.
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    FonExecuteError(this, e, handled);
                }
                if (!handled)
                    showError(error);
            } else {
                showError(error);
            }
        } catch (...) {
            showError(std::current_exception());
        }
    }
    if (FOnTerminated) {
        try {
            FOnTerminated(this);
        } catch (...) {
            showError(std::current_exception());
        }
    }
}

// The text is the class name, CR LF and what(); the caption is the program's file name.
void TDosCommand::showError(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = dosErrorClassName(e) + QStringLiteral("\r\n") + QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Exception\r\nunknown error");
    }
    presentError(programFileName(), text);
}

} // namespace zeq
