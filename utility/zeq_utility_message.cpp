/*
 * Shows modal messages in a dialog whose answers are coloured tiles in a side bar rather than
 * buttons. zeqMessageDlg keeps one form in the zeqUtilityMessage state, creating it on first use,
 * sets its Msg, DlgType and Buttons and runs it modally. On each show, FormShow turns those into a
 * MessageLayout through zeqMessageLayout, which picks the caption, the visible tiles and the
 * window size. Tile clicks and the Enter and Space keys are mapped to results by the pure helpers
 * zeqMessageTileResult and zeqMessageKeyResult. done records the window position in the shared
 * utilityCommon state before closing.
 */
#include "utility/zeq_utility_message.h"

#include "platform/widgets/tile_bar.h"
#include "utility/zeq_utility_common.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zeq {

namespace {

// The caption colour of a tile: the tile's default, yellow, or the theme's highlight colour.
enum class TextColor { Default, Yellow, Highlight };

// One tile of the side bar: object name, two-line caption, background colour, caption colour, and
// whether it is drawn at double height.
struct TileSpec {
    MessageTile tile;
    const char16_t* name;
    const char16_t* caption;
    QColor color;
    TextColor text;
    bool tall;
};

// zeqMessageTileName reads this array by the enum's value, so the entries must stay in MessageTile
// order. Stop is never shown: the constructor hides it and zeqMessageLayout never marks it
// visible.
const TileSpec kTiles[kMessageTileCount] = {
    {MessageTile::OdpovedYesNoAll, u"dxgrpOdpovedYesNoAll", u"rovnaká\r\nodpoveď", QColor(87, 87, 87),
     TextColor::Default, false},
    {MessageTile::Cancel, u"dxgrpCancel", u"žiadna\r\nodpoveď", QColor(87, 87, 87), TextColor::Highlight,
     false},
    {MessageTile::Abort, u"dxgrpAbort", u"ukonči\r\nspracovanie", QColor(87, 87, 87), TextColor::Default,
     false},
    {MessageTile::Retry, u"dxgrpRetry", u"opakuj\r\nspracovanie", QColor(87, 87, 87), TextColor::Default,
     false},
    {MessageTile::Stop, u"dxgrpStop", u"prerušenie\r\nexportu", QColor(160, 160, 160), TextColor::Default,
     false},
    {MessageTile::Ignore, u"dxgrpIgnore", u"ignoruj\r\nchyby", QColor(87, 87, 87), TextColor::Default, false},
    {MessageTile::No, u"dxgrpNo", u"odpoveď\r\nnie", QColor(87, 87, 87), TextColor::Yellow, true},
    {MessageTile::Yes, u"dxgrpYes", u"odpoveď\r\náno", QColor(0, 128, 0), TextColor::Yellow, true},
    {MessageTile::OK, u"dxgrpOK", u"odpoveď\r\nOK", QColor(0, 128, 0), TextColor::Yellow, true},
};

QColor textColorOf(TextColor c, const QPalette& palette) {
    switch (c) {
    case TextColor::Yellow:
        return QColor(Qt::yellow);
    case TextColor::Highlight:
        return palette.color(QPalette::Highlight);
    // Default yields an invalid QColor, which is passed to setTextColor as it is.
    case TextColor::Default:
        break;
    }
    return {};
}

// Tiles at 186 x 60 design pixels (144 per inch) are 124 x 40 logical pixels.
constexpr int kTileWidth = 124;
constexpr int kTileHeight = 40;
// The scroll area holding the tiles is 8 pixels wider than this, 141 in all.
constexpr int kNavigatorWidth = 133;

// Prefers the registered main form; otherwise uses the active window, but returns null when that
// window is this dialog, so the dialog is never placed relative to itself.
QWidget* mainWindowOf(const QWidget* self) {
    if (auto* w = qobject_cast<QWidget*>(utilityCommon().pMainForm))
        return w;
    QWidget* active = QApplication::activeWindow();
    return active == self ? nullptr : active;
}

} // namespace

QString zeqMessageTileName(MessageTile tile) {
    return QString::fromUtf16(kTiles[int(tile)].name);
}

QString zeqMessageCaption(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning:
        return QStringLiteral("upozornenie");
    case MsgDlgType::Error:
        return QStringLiteral("chyba spracovania");
    case MsgDlgType::Information:
        return QStringLiteral("informácia");
    case MsgDlgType::Confirmation:
        return QStringLiteral("potvrdenie");
    // Custom gets an empty caption, so the window title is blank.
    case MsgDlgType::Custom:
        break;
    }
    return {};
}

// Counts carriage returns as lines and, for each one, the characters from the search start up to
// that return, keeping the largest. Text after the last return is not measured. Example: "abc\r\n"
// gives 1 line and a longest of 3; a message without '\r' gives 0 and 0, so zeqMessageLayout works
// out a height of 64 and a width of 200.
void zeqMessageMeasure(const QString& Msg, int& lines, int& longest) {
    lines = 0;
    longest = 0;
    int start = 1; // 1-based
    for (;;) {
        const int found = Msg.indexOf(QLatin1Char('\r'), start - 1);
        if (found < 0)
            break;
        const int pos = found + 1;
        longest = qMax(longest, pos - start);
        ++lines;
        // After each return the scan resumes four characters past it, and it stops once that point
        // reaches the end of the message.
        start = pos + 4;
        if (start >= Msg.size())
            break;
    }
}

MessageLayout zeqMessageLayout(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons) {
    MessageLayout l;
    l.caption = zeqMessageCaption(DlgType);
    zeqMessageMeasure(Msg, l.lines, l.longest);
    const auto show = [&](MessageTile t) { l.visible[size_t(t)] = true; };
    // c counts the tiles the height must leave room for; the check tile adds 2 when a to-all
    // button is requested, but nothing when only mbAll is.
    int c = 0;
    if (Buttons & (mbNoToAll | mbYesToAll)) {
        show(MessageTile::OdpovedYesNoAll);
        c += 2;
    }
    if (Buttons & mbAll)
        show(MessageTile::OdpovedYesNoAll);
    const std::pair<MsgDlgBtn, MessageTile> singles[] = {{mbCancel, MessageTile::Cancel},
                                                         {mbAbort, MessageTile::Abort},
                                                         {mbRetry, MessageTile::Retry},
                                                         {mbIgnore, MessageTile::Ignore}};
    for (const auto& [button, tile] : singles) {
        if (Buttons & button) {
            show(tile);
            ++c;
        }
    }
    // Either Yes or No shows both tiles.
    if (Buttons & (mbYes | mbNo)) {
        show(MessageTile::No);
        show(MessageTile::Yes);
        c += 2;
    }
    if (Buttons & mbOK) {
        show(MessageTile::OK);
        ++c;
    }
    // With no recognised button the dialog still gets OK and Cancel, so it can always be answered.
    if (c == 0) {
        show(MessageTile::OK);
        show(MessageTile::Cancel);
        c = 2;
    }
    l.tileCount = c;
    // Example: 3 lines with Yes and No gives min(124, 192) = 124; a longest line of 40 gives a
    // width of min(840, 782) = 782.
    l.height = qMin(20 * l.lines + 64, 64 * c + 64);
    l.width = qMin(16 * l.longest + 200, 782);
    return l;
}

// Yes and No become their to-all results only when the check tile is both shown and checked. The
// check tile and Stop give no result, so clicking them leaves the dialog open.
std::optional<int> zeqMessageTileResult(MessageTile tile, bool checkShown, bool checked) {
    const bool all = checkShown && checked;
    switch (tile) {
    case MessageTile::OK:
        return mrOk;
    case MessageTile::Cancel:
        return mrCancel;
    case MessageTile::Abort:
        return mrAbort;
    case MessageTile::Retry:
        return mrRetry;
    case MessageTile::Ignore:
        return mrIgnore;
    case MessageTile::Yes:
        return all ? mrYesToAll : mrYes;
    case MessageTile::No:
        return all ? mrNoToAll : mrNo;
    case MessageTile::OdpovedYesNoAll:
    case MessageTile::Stop:
        break;
    }
    return std::nullopt;
}

std::optional<int> zeqMessageKeyResult(QChar key, bool yesShown, bool okShown, bool checkShown,
                                       bool checked) {
    // Only Enter (13) and Space (32) answer. Yes is preferred over OK, and No is never chosen from
    // the keyboard.
    if (key.unicode() != 13 && key.unicode() != 32)
        return std::nullopt;
    if (yesShown)
        return checkShown && checked ? mrYesToAll : mrYes;
    if (okShown)
        return mrOk;
    return std::nullopt;
}

TFormZEQmessage::TFormZEQmessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      popis_(new QLabel(this)), verzia_(new QLabel(this)), tiles_(new TileBar) {
    setObjectName(QStringLiteral("FormZEQmessage"));
    setWindowTitle(QStringLiteral("informácia"));
    setMinimumSize(designMinimumSize());

    auto* pnlMsg = new QWidget(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    auto* msgLayout = new QVBoxLayout(pnlMsg);
    popis_->setObjectName(QStringLiteral("cxlblPopis"));
    popis_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    popis_->setWordWrap(true);
    // Plain text keeps markup-like characters in a message from being interpreted.
    popis_->setTextFormat(Qt::PlainText);
    verzia_->setObjectName(QStringLiteral("lblVerzia"));
    verzia_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    msgLayout->addWidget(popis_, 1);
    msgLayout->addWidget(verzia_);

    auto* pnlNavigator = new QScrollArea(this);
    pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
    pnlNavigator->setFixedWidth(kNavigatorWidth + 8);
    pnlNavigator->setFrameShape(QFrame::NoFrame);
    pnlNavigator->setWidgetResizable(true);
    tiles_->setObjectName(QStringLiteral("dxtlbrNavigator"));
    pnlNavigator->setWidget(tiles_);

    const int group = tiles_->addGroup(); // dxgrpReport
    for (const TileSpec& s : kTiles) {
        Tile* t = tiles_->addTile(QString::fromUtf16(s.name), QString::fromUtf16(s.caption), group, s.color);
        t->setFixedSize(kTileWidth, s.tall ? 2 * kTileHeight : kTileHeight);
        t->setTextColor(textColorOf(s.text, palette()));
        t->setFocusPolicy(Qt::NoFocus); // Enter and Space belong to the window
    }
    tiles_->tile(zeqMessageTileName(MessageTile::OdpovedYesNoAll))->setCheckable(true);
    tiles_->setTileVisible(zeqMessageTileName(MessageTile::Stop), false);
    // Clicks are matched to kTiles by object name. The check tile only toggles its caption; every
    // other tile tries to close the dialog with its result.
    connect(tiles_, &TileBar::tileClicked, this, [this](const QString& name) {
        for (const TileSpec& s : kTiles) {
            if (name != QString::fromUtf16(s.name))
                continue;
            if (s.tile == MessageTile::OdpovedYesNoAll)
                dxgrpOdpovedYesNoAllClick();
            else
                answer(s.tile);
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pnlMsg, 1);
    layout->addWidget(pnlNavigator);
}

// Reflects the visibility FormShow last set, so key and click results follow the Buttons of the
// current call.
bool TFormZEQmessage::isTileShown(MessageTile tile) const {
    return tiles_->isTileVisible(zeqMessageTileName(tile));
}

bool TFormZEQmessage::checkTileChecked() const {
    return tiles_->tile(zeqMessageTileName(MessageTile::OdpovedYesNoAll))->isChecked();
}

// Runs on every show, so the single reused form picks up the Msg, DlgType and Buttons set just
// before exec.
void TFormZEQmessage::FormShow() {
    popis_->setText(Msg);
    verzia_->setText(utilityCommon().CommonVersion);
    layout_ = zeqMessageLayout(Msg, DlgType, Buttons);
    setWindowTitle(layout_.caption);
    for (const TileSpec& s : kTiles)
        tiles_->setTileVisible(QString::fromUtf16(s.name), layout_.isVisible(s.tile));
    if (const QWidget* main = mainWindowOf(this))
        move(main->x() + main->width() / 4, main->y() + main->height() / 4);
    resize(layout_.width, layout_.height); // the minimum size applies
}

void TFormZEQmessage::FormKeyPress(QChar Key) {
    const auto r = zeqMessageKeyResult(Key, isTileShown(MessageTile::Yes), isTileShown(MessageTile::OK),
                                       isTileShown(MessageTile::OdpovedYesNoAll), checkTileChecked());
    // Other keys, and Enter or Space when neither Yes nor OK is shown, are ignored.
    if (r)
        done(*r);
}

void TFormZEQmessage::FormClose() {
    utilityCommon().commonMessageTop = y();
    utilityCommon().commonMessageLeft = x();
}

void TFormZEQmessage::dxgrpOdpovedYesNoAllClick() {
    // The tile toggled itself on the click; the glyph follows its state.
    glyph_ = checkTileChecked() ? 7 : -1;
    // The ✓ prefix shows the checked state on the tile's own caption.
    tiles_->tile(zeqMessageTileName(MessageTile::OdpovedYesNoAll))
        ->setCaption(checkTileChecked() ? QStringLiteral("✓ rovnaká\r\nodpoveď")
                                        : QStringLiteral("rovnaká\r\nodpoveď"));
}

void TFormZEQmessage::answer(MessageTile tile) {
    const auto r = zeqMessageTileResult(tile, isTileShown(MessageTile::OdpovedYesNoAll), checkTileChecked());
    if (r)
        done(*r);
}

// Every close through answer or a key passes here, so the position is saved before the dialog
// ends.
void TFormZEQmessage::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TFormZEQmessage::showEvent(QShowEvent* event) {
    // FormShow runs before the base handler, so text, title, tiles and size are in place when the
    // window appears.
    FormShow();
    QDialog::showEvent(event);
}

// The base handler is not called, so QDialog's own Escape and default-button handling do not
// apply. Return and keypad Enter both become 13, whatever text they carry.
void TFormZEQmessage::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        FormKeyPress(QChar(13));
    else if (!text.isEmpty())
        FormKeyPress(text.at(0));
}

ZeqUtilityMessageState& zeqUtilityMessage() {
    // Created on first use and shared by every call; it holds the single dialog form.
    static ZeqUtilityMessageState state;
    return state;
}

// Passes a height of 0; both size arguments are ignored by the overload below.
int zeqMessageDlg(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons, int sirka) {
    return zeqMessageDlg(Msg, DlgType, Buttons, sirka, 0);
}

int zeqMessageDlg(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons, int /*sirka*/,
                  int /*vyska*/) {
    // Every dialog clears the shared error flag, so a caller that wants CommonChyba set must set
    // it after this returns.
    utilityCommon().CommonChyba = false;
    TFormZEQmessage*& form = zeqUtilityMessage().FormZEQmessage;
    // The form is created without a parent on first use and reused afterwards.
    if (!form)
        form = new TFormZEQmessage();
    form->Msg = Msg;
    form->DlgType = DlgType;
    form->Buttons = Buttons;
    form->DefaultButton = mbOK;
    // Blocks until a tile or key ends the dialog and returns that mr result.
    return form->exec();
}

namespace zeq_utility_message {

void moduleStart() {}

void moduleEnd() {
    // Nulling the pointer lets a later zeqMessageDlg create a fresh form.
    delete zeqUtilityMessage().FormZEQmessage;
    zeqUtilityMessage().FormZEQmessage = nullptr;
}

} // namespace zeq_utility_message

} // namespace zeq
