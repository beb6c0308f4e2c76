/*
 * Checks that guarded and guardedNotify turn an exception leaving a handler into one standard
 * warning, recorded by ScriptedDialogs while ScopedDialogs installs it, that scripted answers are
 * replayed before defaults, and that nested guarded calls share one user action number.
 */
#include "platform/core/dialogs.h"
#include "platform/core/event_guard.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zeq;

TEST(EventGuard, AnEscapingExceptionBecomesTheStandardWarning) {
    ScriptedDialogs fake;
    ScopedDialogs use(fake);
    bool after = false;
    // guarded reports false when the callable throws and true when it returns normally.
    EXPECT_FALSE(guarded([] { throw std::runtime_error("tabuľka chýba"); }));
    EXPECT_TRUE(guarded([&after] { after = true; }));
    EXPECT_TRUE(after);
    // Only the throwing call shows a dialog; the normal one records nothing.
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].kind, ScriptedDialogs::Kind::MessageDlg);
    EXPECT_EQ(fake.calls[0].text, QStringLiteral("tabuľka chýba"));
    EXPECT_EQ(fake.calls[0].type, MsgDlgType::Warning);
    EXPECT_EQ(fake.calls[0].buttons, MsgDlgButtons(mbOK));
    EXPECT_EQ(fake.calls[0].helpContext, 0);
}

TEST(EventGuard, ScriptedAnswersAndDefaults) {
    ScriptedDialogs fake;
    ScopedDialogs use(fake);
    fake.answers.push_back(mrNo);
    EXPECT_EQ(dialogs().messageDlg(QStringLiteral("?"), MsgDlgType::Confirmation, mbYes | mbNo), mrNo);
    // With the one scripted answer used up, the second question gets mrYes.
    EXPECT_EQ(dialogs().messageDlg(QStringLiteral("?"), MsgDlgType::Confirmation, mbYes | mbNo), mrYes);
    // An unanswered save dialog gives no file name, and it still counts as a call.
    EXPECT_EQ(dialogs().saveFileName(QStringLiteral("uložiť"), {}, {}), std::nullopt);
    EXPECT_EQ(fake.calls.size(), 3u);
}

TEST(EventGuard, WhatEscapesAnEventHandlerIsReportedByTheApplication) {
    ScriptedDialogs fake;
    ScopedDialogs use(fake);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    struct Thrower : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User)
                throw std::runtime_error("v obsluhe udalosti");
            return QObject::event(e);
        }
    } receiver;
    QEvent ev(QEvent::User);
    bool escaped = false;
    try {
        // The exception thrown inside event must not reach this catch; guardedNotify reports it
        // instead.
        guardedNotify(*app, &receiver, &ev);
    } catch (...) {
        escaped = true;
    }
    EXPECT_FALSE(escaped);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].text, QStringLiteral("v obsluhe udalosti"));
    EXPECT_EQ(fake.calls[0].type, MsgDlgType::Warning);
}

TEST(EventGuard, NestedHandlersBelongToTheOutermostUserAction) {
    // Outside any guarded call the current action is 0.
    EXPECT_EQ(zeq::currentUserAction(), 0u);
    unsigned long long outer = 0, inner = 0, next = 0;
    zeq::guarded([&] {
        outer = zeq::currentUserAction();
        zeq::guarded([&] { inner = zeq::currentUserAction(); });
    });
    zeq::guarded([&] { next = zeq::currentUserAction(); });
    EXPECT_NE(outer, 0u);
    // The inner call runs within the outer one and so gets the outer call's number, not a new one.
    EXPECT_EQ(inner, outer);
    // The next top-level call is numbered one higher, and the number goes back to 0 once it ends.
    EXPECT_EQ(next, outer + 1);
    EXPECT_EQ(zeq::currentUserAction(), 0u);
}
