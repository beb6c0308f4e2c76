// What a widget's action lets escape is shown in the platform's standard warning: the real message
// box, read back while it is open.
#include "platform/widgets/widget_guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(WidgetGuard, AnEscapingExceptionIsTheWarningCaptionedUpozornenie) {
    QString caption, text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    EXPECT_FALSE(zeq::runGuarded([] { throw std::runtime_error("Server has gone away"); }));
    EXPECT_EQ(caption, QStringLiteral("upozornenie"));
    EXPECT_EQ(text, QStringLiteral("Server has gone away"));
}

} // namespace
