/*
 * A replaceable dialogs service: a process-wide pointer selects the Dialogs implementation, and
 * dialogs() falls back to a lazily created QtDialogs when nothing is installed. The button table
 * is the single mapping between button bits, QMessageBox standard buttons and modal results.
 * QtDialogs uses it to build each box and to translate the clicked button back, and
 * ScriptedDialogs and firstButtonResult use its order for default answers. ScopedDialogs saves and
 * restores the installed pointer, so nested scopes unwind back to whatever was installed before
 * them.
 */
#include "platform/core/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zeq {
namespace {

// Not owned; null means the QtDialogs fallback is in use.
Dialogs* installed = nullptr;

struct ButtonInfo {
    MsgDlgBtn bit;
    QMessageBox::StandardButton standard;
    int result;
};

// Table order fixes the order buttons are added to a box and the "first button" picked by
// firstButtonResult. mbAll reuses YesToAll's standard button only nominally, since messageDlg
// gives it a captioned button instead.
const ButtonInfo buttonTable[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},
    {mbClose, QMessageBox::Close, mrClose},
};

// Callers pass line breaks as "\r\n", and the box is given plain "\n".
QString displayText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace

// Compares for equality, so a combined bit set such as mbYes|mbNo matches no entry and gives
// mrNone.
int modalResultOf(MsgDlgBtn button) {
    for (const auto& b : buttonTable)
        if (b.bit == button)
            return b.result;
    return mrNone;
}

// Picks by table order, not by bit value: mbOK|mbYes gives mrYes, and an empty set gives mrNone.
int firstButtonResult(MsgDlgButtons buttons) {
    for (const auto& b : buttonTable)
        if (buttons & b.bit)
            return b.result;
    return mrNone;
}

Dialogs& dialogs() {
    if (installed)
        return *installed;
    static QtDialogs qt;
    return qt;
}

void setDialogs(Dialogs* d) {
    installed = d;
}

// Saves the pointer in place at construction so the destructor can put it back.
ScopedDialogs::ScopedDialogs(Dialogs& d) : previous_(installed) {
    installed = &d;
}
ScopedDialogs::~ScopedDialogs() {
    installed = previous_;
}

// helpContext is accepted and ignored. Custom sets no icon and uses the application name as title.
int QtDialogs::messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int) {
    QMessageBox box(QApplication::activeWindow());
    QString title;
    switch (type) {
    case MsgDlgType::Warning:
        box.setIcon(QMessageBox::Warning);
        title = QStringLiteral("upozornenie");
        break;
    case MsgDlgType::Error:
        box.setIcon(QMessageBox::Critical);
        title = QStringLiteral("chyba");
        break;
    case MsgDlgType::Information:
        box.setIcon(QMessageBox::Information);
        title = QStringLiteral("informácia");
        break;
    case MsgDlgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        title = QStringLiteral("potvrdenie");
        break;
    case MsgDlgType::Custom:
        title = QApplication::applicationName();
        break;
    }
    box.setWindowTitle(title);
    box.setText(displayText(text));
    // Pairs each added button with its result, because the box reports only which button object
    // was clicked.
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (const auto& b : buttonTable) {
        if (!(buttons & b.bit))
            continue;
        // mbAll has no standard button of its own; it gets a button with its own caption.
        QAbstractButton* button = b.bit == mbAll
                                      ? box.addButton(QStringLiteral("všetko"), QMessageBox::AcceptRole)
                                      : box.addButton(b.standard);
        map.emplace_back(button, b.result);
    }
    // A box with no recognised button bit would have no way to close, so a lone OK is added.
    if (map.empty())
        map.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    box.exec();
    for (const auto& [button, result] : map)
        if (box.clickedButton() == button)
            return result;
    // Reached when no recorded button was clicked, for instance when the box is closed another
    // way. It is then treated as Cancel only if Cancel was offered.
    return buttons & mbCancel ? mrCancel : mrNone;
}

void QtDialogs::showMessage(const QString& text) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationName());
    box.setText(displayText(text));
    box.addButton(QMessageBox::Ok);
    box.exec();
}

std::optional<QString> QtDialogs::saveFileName(const QString& caption, const QString& fileName,
                                               const QString& filter) {
    // Qt's own dialog: a desktop's native one would not follow the program's Slovak.
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, fileName,
                                                        filter, nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

int ScriptedDialogs::messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                                int helpContext) {
    calls.push_back({Kind::MessageDlg, text, type, buttons, helpContext});
    // The queue is consumed front first. With no answers left, mbNo|mbCancel answers mrNo.
    if (answers.empty())
        return firstButtonResult(buttons);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedDialogs::showMessage(const QString& text) {
    calls.push_back({Kind::ShowMessage, text});
}

std::optional<QString> ScriptedDialogs::saveFileName(const QString& caption, const QString&, const QString&) {
    calls.push_back({Kind::SaveFileName, caption});
    // An empty queue means a cancelled dialog. A queued nullopt also means cancelled, but it is
    // consumed.
    if (fileNames.empty())
        return std::nullopt;
    // Taken apart, not copied as an optional: GCC's -O2 flow analysis warns on that copy.
    const bool chosen = fileNames.front().has_value();
    const QString name = chosen ? *fileNames.front() : QString();
    fileNames.pop_front();
    if (!chosen)
        return std::nullopt;
    return name;
}

} // namespace zeq
