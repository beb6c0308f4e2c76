// Starts as the program does (the process preparation, the application object, the Slovak
// translation), opens the program's save dialog on the folder given as the argument and prints
// what its widgets show, one "what|text" line each (with the type of a sub-folder when one is
// named), then cancels the dialog.
#include "platform/core/dialogs.h"
#include "platform/core/format_settings.h"
#include "trainer/vastor_start.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <clocale>
#include <cstdio>

namespace {

QTextStream out(stdout);

void print(const QString& what, const QString& text) {
    out << what << '|' << text << '\n';
}

// The list's row of the entry called name, or -1 while it is not listed with its type.
int rowOf(const QAbstractItemModel& model, const QModelIndex& root, const QString& name) {
    for (int row = 0; row < model.rowCount(root); ++row)
        if (model.index(row, 0, root).data().toString() == name)
            return model.index(row, 2, root).data().toString().isEmpty() ? -1 : row;
    return -1;
}

// Prints the dialog once its list holds the file called name (and the folder called folder,
// unless that is empty); false while it does not yet.
bool printDialog(QFileDialog& dialog, const QString& name, const QString& folder) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || !tree->model())
        return false;
    const QAbstractItemModel& model = *tree->model();
    const QModelIndex root = tree->rootIndex();
    const int row = rowOf(model, root, name);
    if (row < 0 || model.index(row, 1, root).data().toString().isEmpty())
        return false;
    const int folderRow = folder.isEmpty() ? -1 : rowOf(model, root, folder);
    if (!folder.isEmpty() && folderRow < 0)
        return false;
    print(QStringLiteral("title"), dialog.windowTitle());
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        print(QString::fromLatin1(label), dialog.findChild<QLabel*>(QString::fromLatin1(label))->text());
    for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
        print(QStringLiteral("button"), b->text());
    for (const char* button : {"backButton", "forwardButton", "toParentButton", "newFolderButton",
                               "listModeButton", "detailModeButton"})
        print(QString::fromLatin1(button),
              dialog.findChild<QToolButton*>(QString::fromLatin1(button))->toolTip());
    for (int column = 0; column < model.columnCount(root); ++column)
        print(QStringLiteral("column"), model.headerData(column, Qt::Horizontal).toString());
    for (int column = 1; column < model.columnCount(root); ++column)
        print(QStringLiteral("cell"), model.index(row, column, root).data().toString());
    if (folderRow >= 0)
        print(QStringLiteral("folder type"), model.index(folderRow, 2, root).data().toString());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    zeq::prepareVastorProcess();
    QApplication app(argc, argv);
    zeq::setUpVastorApplication(app);
    if (argc != 3 && argc != 4) {
        std::fputs("usage: save_dialog_probe FOLDER FILE [SUBFOLDER]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QString subfolder = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    print(QStringLiteral("decimal"), zeq::formatSettings().decimalSeparator);
    print(QStringLiteral("LC_ALL"),
          qEnvironmentVariableIsSet("LC_ALL") ? qEnvironmentVariable("LC_ALL") : QStringLiteral("(none)"));
    print(QStringLiteral("C library"), QString::fromLocal8Bit(std::setlocale(LC_NUMERIC, nullptr)));

    bool printed = false;
    QTimer poll;
    poll.callOnTimeout([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && printDialog(*dialog, file, subfolder)) {
            printed = true;
            dialog->reject();
        }
    });
    poll.start(10);
    zeq::QtDialogs dialogs;
    const auto chosen =
        dialogs.saveFileName(QStringLiteral("export XLS"), folder + QStringLiteral("/vysledky.xlsx"),
                             QStringLiteral("XLSX (*.xlsx)"));
    out.flush();
    return printed && !chosen ? 0 : 1;
}
