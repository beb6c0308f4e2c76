// The program's set-up and its guarded start: Qt's own texts in Slovak whatever the locale, and an
// error of the start sequence shown in the standard dialog.
#include "platform/core/dialogs.h"
#include "platform/core/format_settings.h"
#include "trainer/vastor_start.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zeq;

namespace {

TEST(VastorSetUp, StandardButtonsReadSlovakUnderTheCLocale) {
    const QLocale before;
    const FormatSettings settings = formatSettings();
    QLocale::setDefault(QLocale::c());
    setUpVastorApplication(*qApp);
    struct Case {
        QMessageBox::StandardButton button;
        const char* text;
    };
    const Case cases[] = {
        {QMessageBox::Yes, "Áno"}, {QMessageBox::No, "Nie"}, {QMessageBox::Cancel, "Zrušiť"}};
    QMessageBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(box.addButton(c.button)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.text));
    }
    // The file dialog too (Qt's own, as on a desktop without a native one).
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    const auto* fileNameLabel = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileNameLabel, nullptr);
    EXPECT_NE(fileNameLabel->text(), QStringLiteral("File &name:"));
    // Leave the other tests of this binary Qt's own texts.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(before);
    formatSettings() = settings;
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("zeq.vastor.dorvinka"));
}

TEST(VastorSetUp, AnErrorOfTheStartIsShownInTheStandardDialogAndEndsWithCodeOne) {
    struct Case {
        const char* name;
        std::function<int()> start;
        int rc;
        const char* shown; // nullptr: no dialog
    };
    const Case cases[] = {
        {"returns", [] { return 0; }, 0, nullptr},
        {"exit code", [] { return 3; }, 3, nullptr},
        {"error",
         []() -> int { throw std::runtime_error("program /x/zeq.vastor.dorvinka nemá údaj o verzii"); }, 1,
         "program /x/zeq.vastor.dorvinka nemá údaj o verzii"},
        {"other", []() -> int { throw 42; }, 1, "neznáma chyba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        ScopedDialogs use(dialogs);
        EXPECT_EQ(runGuardedStart(c.start), c.rc);
        if (!c.shown) {
            EXPECT_TRUE(dialogs.calls.empty());
            continue;
        }
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].text, QString::fromUtf8(c.shown));
        EXPECT_EQ(dialogs.calls[0].type, MsgDlgType::Warning);
        EXPECT_EQ(dialogs.calls[0].buttons, MsgDlgButtons(mbOK));
    }
}

} // namespace
