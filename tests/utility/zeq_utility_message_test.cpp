// The message window: tiles and answers by button set, caption by type, the size rule, the keys,
// the kept check tile, and whole zeqMessageDlg calls answered through the shown window.
#include "platform/widgets/tile_bar.h"
#include "utility/zeq_utility_common.h"
#include "utility/zeq_utility_message.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace zeq;

namespace {

using T = MessageTile;

class MessageWindow : public ::testing::Test {
protected:
    void TearDown() override { zeq_utility_message::moduleEnd(); }

    // Runs zeqMessageDlg and acts on the shown window from inside its modal loop.
    int runDialog(const QString& msg, MsgDlgType type, MsgDlgButtons buttons,
                  std::function<void(TFormZEQmessage&)> act) {
        // With a delay of 0, the lambda runs on the first turn of the event loop, which is the
        // modal loop inside zeqMessageDlg, so the form exists and is shown. If the action leaves
        // the window open, done(-99) ends the loop so the call cannot hang, and -99 stands for "no
        // answer" in every test.
        QTimer::singleShot(0, [act] {
            TFormZEQmessage* form = zeqUtilityMessage().FormZEQmessage;
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(form->isVisible());
            act(*form);
            if (form->isVisible())
                form->done(-99); // the action gave no answer
        });
        return zeqMessageDlg(msg, type, buttons, 0);
    }

    static void click(TFormZEQmessage& f, T tile) {
        // Presses the tile by its name through the navigator bar, taking the same path as a mouse
        // click.
        f.dxtlbrNavigator()->clickTile(zeqMessageTileName(tile));
    }
    static void key(TFormZEQmessage& f, Qt::Key k, const QString& text) {
        // The event is sent synchronously to the form. The text carries the character that the key
        // handling reads, for example "\r" for Return and " " for Space.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(&f, &e);
    }
};

// tileCount is not always the number of visible tiles. "All" shows three tiles but counts 2, and
// Yes, No and YesToAll show three but count 4.
struct ButtonCase {
    const char* name;
    MsgDlgButtons buttons;
    std::vector<T> tiles; // visible, top to bottom
    int count;
    int enterResult; // -99: Enter gives no answer
};

class ButtonSets : public ::testing::TestWithParam<ButtonCase> {};

// Visible tiles are collected in enum order. Enter (character 13) is then resolved from the
// visibility of Yes, OK and the check tile, with the check left unchecked.
TEST_P(ButtonSets, VisibleTilesCountAndEnter) {
    const ButtonCase& c = GetParam();
    const MessageLayout l = zeqMessageLayout(QStringLiteral("text"), MsgDlgType::Information, c.buttons);
    std::vector<T> shown;
    for (int i = 0; i < kMessageTileCount; ++i)
        if (l.visible[size_t(i)])
            shown.push_back(T(i));
    EXPECT_EQ(shown, c.tiles);
    EXPECT_EQ(l.tileCount, c.count);
    const auto enter = zeqMessageKeyResult(QChar(13), l.isVisible(T::Yes), l.isVisible(T::OK),
                                           l.isVisible(T::OdpovedYesNoAll), false);
    EXPECT_EQ(enter.value_or(-99), c.enterResult);
}

// Yes alone still shows No. An empty set and Help both fall back to Cancel and OK. "Four" shows
// neither Yes nor OK, so Enter gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonSets,
    ::testing::Values(
        ButtonCase{"YesNo", mbYes | mbNo, {T::No, T::Yes}, 2, mrYes},
        ButtonCase{"Yes", mbYes, {T::No, T::Yes}, 2, mrYes},
        ButtonCase{"Empty", 0, {T::Cancel, T::OK}, 2, mrOk},
        ButtonCase{"Help", mbHelp, {T::Cancel, T::OK}, 2, mrOk},
        ButtonCase{"All", mbAll, {T::OdpovedYesNoAll, T::Cancel, T::OK}, 2, mrOk},
        ButtonCase{"YesNoYesToAll", mbYes | mbNo | mbYesToAll, {T::OdpovedYesNoAll, T::No, T::Yes}, 4, mrYes},
        ButtonCase{"Four",
                   mbCancel | mbAbort | mbRetry | mbIgnore,
                   {T::Cancel, T::Abort, T::Retry, T::Ignore},
                   4,
                   -99},
        ButtonCase{"OK", mbOK, {T::OK}, 1, mrOk},
        ButtonCase{"OKCancel", mbOK | mbCancel, {T::Cancel, T::OK}, 2, mrOk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageModel, TileAndKeyAnswersWithTheCheckTile) {
    struct Case {
        T tile;
        bool checkShown, checked;
        int result;
    } cases[] = {
        {T::Yes, false, false, mrYes},       {T::Yes, true, false, mrYes},
        {T::Yes, true, true, mrYesToAll},    {T::Yes, false, true, mrYes},
        {T::No, false, false, mrNo},         {T::No, true, true, mrNoToAll},
        {T::No, false, true, mrNo},          {T::OK, true, true, mrOk},
        {T::Cancel, false, false, mrCancel}, {T::Abort, false, false, mrAbort},
        {T::Retry, false, false, mrRetry},   {T::Ignore, false, false, mrIgnore},
    };
    // The to-all answers come only from Yes or No while the check tile is both shown and checked.
    // A checked but hidden check tile gives plain answers, and OK ignores the check.
    for (const Case& c : cases)
        EXPECT_EQ(zeqMessageTileResult(c.tile, c.checkShown, c.checked).value_or(-1), c.result)
            << zeqMessageTileName(c.tile).toStdString() << " " << c.checkShown << c.checked;
    // The check tile itself and Stop give no answer, so the optional is empty.
    EXPECT_FALSE(zeqMessageTileResult(T::OdpovedYesNoAll, true, true));
    EXPECT_FALSE(zeqMessageTileResult(T::Stop, false, false));

    // Space resolves like Enter. With Yes shown and the check tile shown and checked, it gives
    // YesToAll; with the check tile hidden, it gives Yes.
    EXPECT_EQ(zeqMessageKeyResult(QChar(32), true, true, true, true), mrYesToAll);
    EXPECT_EQ(zeqMessageKeyResult(QChar(32), true, true, false, true), mrYes);
    // With Yes hidden, Enter falls to OK even though the check tile is shown and checked.
    EXPECT_EQ(zeqMessageKeyResult(QChar(13), false, true, true, true), mrOk);
    EXPECT_FALSE(zeqMessageKeyResult(QChar('a'), true, true, false, false));
    EXPECT_FALSE(zeqMessageKeyResult(QChar(27), true, true, false, false));
}

TEST(MessageModel, CaptionByType) {
    EXPECT_EQ(zeqMessageCaption(MsgDlgType::Warning), QStringLiteral("upozornenie"));
    EXPECT_EQ(zeqMessageCaption(MsgDlgType::Error), QStringLiteral("chyba spracovania"));
    EXPECT_EQ(zeqMessageCaption(MsgDlgType::Information), QStringLiteral("informácia"));
    EXPECT_EQ(zeqMessageCaption(MsgDlgType::Confirmation), QStringLiteral("potvrdenie"));
    // Custom has no caption of its own, so it gets an empty string.
    EXPECT_EQ(zeqMessageCaption(MsgDlgType::Custom), QString());
}

TEST(MessageModel, SizeRule) {
    struct Case {
        const char* msg;
        MsgDlgButtons buttons;
        int lines, longest, height, width;
    } cases[] = {
        // One line: no carriage return, so 64 high and 200 wide before the minimum size.
        {"jeden riadok", mbOK, 0, 0, 64, 200},
        // "abc\r\nde\r\nf": CR at 4 (longest 3); the next search starts at 4 + 4 = 8, right on the
        // second CR (length 0); then 12 is past the end.
        {"abc\r\nde\r\nf", mbYes | mbNo, 2, 3, 104, 248},
        // Height limited by the tiles: 64 * 1 + 64 = 128 against 20 * 6 + 64 = 184.
        {"line\r\nline\r\nline\r\nline\r\nline\r\nline\r\nx", mbOK, 6, 4, 128, 264},
        // A long line: width capped at 782.
        {"0123456789012345678901234567890123456789012345678901234567890\r\nx", mbOK, 1, 61, 84, 782},
        {"", 0, 0, 0, 64, 200},
    };
    // The cases fit height = 20 × lines + 64, capped at 64 × tileCount + 64, and width = 200 + 16
    // × longest, capped at 782. For example, 2 lines with a longest of 3 give 104 and 248. Only
    // text ending in a carriage return is measured, so a single line counts as 0 lines with a
    // longest of 0.
    for (const Case& c : cases) {
        const MessageLayout l =
            zeqMessageLayout(QString::fromUtf8(c.msg), MsgDlgType::Information, c.buttons);
        EXPECT_EQ(l.lines, c.lines) << c.msg;
        EXPECT_EQ(l.longest, c.longest) << c.msg;
        EXPECT_EQ(l.height, c.height) << c.msg;
        EXPECT_EQ(l.width, c.width) << c.msg;
    }
}

TEST_F(MessageWindow, YesTileAnswersAndTheWindowShowsTextVersionAndCaption) {
    // CommonChyba is set before the call so the last check can show that the dialog clears it. The
    // version string is expected in the version label.
    utilityCommon().CommonVersion = QStringLiteral("1.2.3.4");
    utilityCommon().CommonChyba = true;
    QString caption, text, version;
    bool noShown = false, okShown = true;
    // The window's texts and tile states are read inside the modal loop, while the form is still
    // shown. A Yes/No set shows No and hides OK.
    const int r = runDialog(QStringLiteral("chcete pokračovať?"), MsgDlgType::Warning, mbYes | mbNo,
                            [&](TFormZEQmessage& f) {
                                caption = f.windowTitle();
                                text = f.cxlblPopis()->text();
                                version = f.lblVerzia()->text();
                                noShown = f.isTileShown(T::No);
                                okShown = f.isTileShown(T::OK);
                                click(f, T::Yes);
                            });
    EXPECT_EQ(r, mrYes);
    EXPECT_EQ(caption, QStringLiteral("upozornenie"));
    EXPECT_EQ(text, QStringLiteral("chcete pokračovať?"));
    EXPECT_EQ(version, QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(noShown);
    EXPECT_FALSE(okShown);
    EXPECT_FALSE(utilityCommon().CommonChyba);
}

// Pixels of a tile of the rendered window that are of one colour, or nearly (antialiased edges).
int pixelsOf(const QImage& window, const QRect& tile, const QColor& colour) {
    // The tile rectangle is clipped to the image. A pixel counts when its squared RGB distance
    // from the colour is under 60², which lets antialiased edge pixels count.
    const QRect area = tile & window.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = window.pixelColor(x, y);
            const int dr = p.red() - colour.red(), dg = p.green() - colour.green(),
                      db = p.blue() - colour.blue();
            n += dr * dr + dg * dg + db * db < 60 * 60;
        }
    return n;
}

TEST_F(MessageWindow, TileTextsAreYellowOnTheAnswersAndTheHighlightColourOnNoAnswer) {
    struct Case {
        T tile;
        MsgDlgButtons buttons; // a set that shows the tile
        QColor text;           // the caption's colour
    };
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const QColor yellow(255, 255, 0);
    const Case cases[] = {
        {T::No, mbNo, yellow},
        {T::Yes, mbYes, yellow},
        {T::OK, mbOK, yellow},
        {T::Cancel, mbCancel, highlight},
        {T::Abort, mbAbort, QColor(Qt::white)}, // the default: white on the dark tile
    };
    // Each case renders the whole window and maps the tile's origin into window coordinates. It
    // then demands more than 20 pixels of the expected colour and fewer than 5 of each other
    // candidate, skipping any candidate with the same RGB as the expected colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(zeqMessageTileName(c.tile).toStdString());
        QImage shot;
        QRect r;
        runDialog(QStringLiteral("x"), MsgDlgType::Information, c.buttons, [&](TFormZEQmessage& f) {
            shot = f.grab().toImage();
            const QWidget* t = f.dxtlbrNavigator()->tile(zeqMessageTileName(c.tile));
            r = QRect(t->mapTo(&f, QPoint(0, 0)), t->size());
        });
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.rect().contains(r));
        EXPECT_GT(pixelsOf(shot, r, c.text), 20);
        for (const QColor& other : {yellow, highlight, QColor(Qt::white), QColor(Qt::black)}) {
            if (other.rgb() != c.text.rgb()) {
                EXPECT_LT(pixelsOf(shot, r, other), 5) << other.name().toStdString();
            }
        }
    }
}

// An empty set shows Cancel and OK, so Enter and Space both reach OK.
TEST_F(MessageWindow, EnterAndSpaceOnAnEmptySetGiveOK) {
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Custom, 0,
                        [](TFormZEQmessage& f) { key(f, Qt::Key_Return, QStringLiteral("\r")); }),
              mrOk);
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Custom, 0,
                        [](TFormZEQmessage& f) { key(f, Qt::Key_Space, QStringLiteral(" ")); }),
              mrOk);
    // Other keys, Esc among them, give no answer.
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Custom, mbOK,
                        [](TFormZEQmessage& f) {
                            // Neither key closes the window, so runDialog ends it with -99.
                            key(f, Qt::Key_Escape, QString(QChar(27)));
                            key(f, Qt::Key_A, QStringLiteral("a"));
                        }),
              -99);
}

// The first click checks the check tile (glyph 7), so No becomes NoToAll. The check is kept for
// the next call, where Enter gives YesToAll. The last call shows the tile again because of
// mbNoToAll. Clicking it there unchecks the kept check, giving glyph -1 and a plain No.
TEST_F(MessageWindow, CheckTileGivesToAllAndIsKeptForTheNextCall) {
    int glyph = 0;
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo | mbYesToAll,
                        [&](TFormZEQmessage& f) {
                            click(f, T::OdpovedYesNoAll);
                            glyph = f.checkTileGlyph();
                            click(f, T::No);
                        }),
              mrNoToAll);
    EXPECT_EQ(glyph, 7);
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo | mbYesToAll,
                        [](TFormZEQmessage& f) { key(f, Qt::Key_Return, QStringLiteral("\r")); }),
              mrYesToAll);
    // The check tile stays checked but is hidden for [Yes, No]: plain answers.
    bool checked = false;
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo,
                        [&](TFormZEQmessage& f) {
                            checked = f.checkTileChecked();
                            key(f, Qt::Key_Return, QStringLiteral("\r"));
                        }),
              mrYes);
    EXPECT_TRUE(checked);
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo,
                        [](TFormZEQmessage& f) { click(f, T::Yes); }),
              mrYes);
    // Unchecking sets the glyph back to none.
    EXPECT_EQ(runDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo | mbNoToAll,
                        [&](TFormZEQmessage& f) {
                            click(f, T::OdpovedYesNoAll);
                            glyph = f.checkTileGlyph();
                            click(f, T::No);
                        }),
              mrNo);
    EXPECT_EQ(glyph, -1);
}

TEST_F(MessageWindow, PlacedOverTheMainWindowAndPositionStoredAtClose) {
    QMainWindow main;
    // The dialog is expected at a quarter of the main window's size from its corner: 100 + 300 =
    // 400 and 80 + 200 = 280.
    main.setGeometry(100, 80, 1200, 800);
    utilityCommon().pMainForm = &main;
    QPoint pos;
    QSize size;
    runDialog(QStringLiteral("jeden riadok"), MsgDlgType::Information, mbOK, [&](TFormZEQmessage& f) {
        pos = f.pos();
        size = f.size();
        click(f, T::OK);
    });
    // The pointer to the stack window is cleared before the checks, so a failing assertion cannot
    // leave it behind for later tests.
    utilityCommon().pMainForm = nullptr;
    EXPECT_EQ(pos, QPoint(main.x() + 1200 / 4, main.y() + 800 / 4));
    // 200 x 64 from the rule; the minimum size applies.
    EXPECT_EQ(size, TFormZEQmessage::designMinimumSize());
    // The position is expected to be saved into commonMessageTop and commonMessageLeft when the
    // window closes.
    EXPECT_EQ(utilityCommon().commonMessageTop, pos.y());
    EXPECT_EQ(utilityCommon().commonMessageLeft, pos.x());
}

} // namespace
