#pragma once
// The platform's standard message dialog, plain message box and save dialog, behind an interface
// so that tests can replace them with a scripted fake. The program uses QMessageBox/QFileDialog.
#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace zeq {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons as a bit set.
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
    mbClose = 1u << 11,
};
using MsgDlgButtons = unsigned;

// Modal results of the pressed button.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The standard message dialog: text (line breaks as "\r\n"), type, buttons; returns the pressed
    // button's modal result.
    virtual int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                           int helpContext = 0) = 0;
    // The plain message box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The save dialog: the chosen file name, or empty when cancelled.
    virtual std::optional<QString> saveFileName(const QString& caption, const QString& fileName,
                                                const QString& filter) = 0;
};

// The dialogs in use: the one installed by setDialogs, else the QMessageBox implementation.
Dialogs& dialogs();
// Installs d (not owned); nullptr restores the QMessageBox implementation.
void setDialogs(Dialogs* d);

// Installs a dialogs object for one scope (tests).
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs& d);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    Dialogs* previous_;
};

// QMessageBox and QFileDialog, titles in the program's language.
class QtDialogs : public Dialogs {
public:
    int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0) override;
    void showMessage(const QString& text) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& fileName,
                                        const QString& filter) override;
};

// A fake for tests: records every call and answers from queues (an empty queue answers the first
// button offered, in the order Yes, No, OK, Cancel, ...; a cancelled save dialog).
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { MessageDlg, ShowMessage, SaveFileName };
    struct Call {
        Kind kind;
        QString text;
        MsgDlgType type = MsgDlgType::Custom;
        MsgDlgButtons buttons = 0;
        int helpContext = 0;
    };
    std::vector<Call> calls;
    std::deque<int> answers;
    std::deque<std::optional<QString>> fileNames;

    int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0) override;
    void showMessage(const QString& text) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& fileName,
                                        const QString& filter) override;
};

// The modal result of a button, and the first button of a set (in the order of MsgDlgBtn).
int modalResultOf(MsgDlgBtn button);
int firstButtonResult(MsgDlgButtons buttons);

} // namespace zeq
