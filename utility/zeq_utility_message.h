#pragma once
// The suite's own message window: a text, a caption by dialog type and one large tile per possible
// answer, answered modally with the standard modal-result codes. The rules (which tiles show, the
// size, the caption, the answers of tiles and keys) are a model without widgets, so they can be
// checked on their own; TFormZEQmessage is the Qt dialog over it.
#include "platform/core/dialogs.h"

#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QLabel;

namespace zeq {

class TileBar;

// The tiles from top to bottom.
enum class MessageTile { OdpovedYesNoAll, Cancel, Abort, Retry, Stop, Ignore, No, Yes, OK };
constexpr int kMessageTileCount = 9;

struct MessageLayout {
    QString caption;
    std::array<bool, kMessageTileCount> visible{}; // by MessageTile
    int tileCount = 0;                             // c
    int lines = 0;
    int longest = 0;
    int height = 0; // before the window's minimum size applies
    int width = 0;
    bool isVisible(MessageTile t) const { return visible[size_t(t)]; }
};

// The caption of a dialog type ("upozornenie", "chyba spracovania", ...; empty for custom).
QString zeqMessageCaption(MsgDlgType type);
// Lines and longest line of a message, measured over its carriage returns.
void zeqMessageMeasure(const QString& Msg, int& lines, int& longest);
MessageLayout zeqMessageLayout(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons);
// The answer of a tile click; empty for the check tile and the stop tile.
std::optional<int> zeqMessageTileResult(MessageTile tile, bool checkShown, bool checked);
// The answer of a typed character (Enter 13 or Space 32); empty when the key does nothing.
std::optional<int> zeqMessageKeyResult(QChar key, bool yesShown, bool okShown, bool checkShown, bool checked);

// Tile names as the window's components.
QString zeqMessageTileName(MessageTile tile);

class TFormZEQmessage : public QDialog {
    Q_OBJECT
public:
    explicit TFormZEQmessage(QWidget* parent = nullptr);

    QString Msg;
    MsgDlgType DlgType = MsgDlgType::Information;
    MsgDlgButtons Buttons = 0;
    MsgDlgBtn DefaultButton = mbOK;

    // Handlers.
    void FormShow();
    void FormKeyPress(QChar Key);
    void FormClose();
    void dxgrpOKClick() { tbxtmOKClick(); }
    void dxgrpCancelClick() { tbxtmCancelClick(); }
    void dxgrpAbortClick() { tbxtmAbortClick(); }
    void dxgrpRetryClick() { tbxtmRetryClick(); }
    void dxgrpIgnoreClick() { tbxtmIgnoreClick(); }
    void dxgrpYesClick() { tbxtmYesClick(); }
    void dxgrpNoClick() { tbxtmNoClick(); }
    void tbxtmOKClick() { answer(MessageTile::OK); }
    void tbxtmCancelClick() { answer(MessageTile::Cancel); }
    void tbxtmAbortClick() { answer(MessageTile::Abort); }
    void tbxtmRetryClick() { answer(MessageTile::Retry); }
    void tbxtmIgnoreClick() { answer(MessageTile::Ignore); }
    void tbxtmYesClick() { answer(MessageTile::Yes); }
    void tbxtmNoClick() { answer(MessageTile::No); }
    void dxgrpOdpovedYesNoAllClick();

    // What the window shows.
    TileBar* dxtlbrNavigator() const { return tiles_; }
    QLabel* cxlblPopis() const { return popis_; }
    QLabel* lblVerzia() const { return verzia_; }
    bool isTileShown(MessageTile tile) const;
    bool checkTileChecked() const;
    // The check tile's glyph: 7 (a check mark) or -1.
    int checkTileGlyph() const { return glyph_; }
    const MessageLayout& layout() const { return layout_; }
    // The minimum size (the designed 1028 x 441 at 144 pixels per inch, in logical pixels).
    static QSize designMinimumSize() { return {685, 294}; }

    void done(int r) override;
    void reject() override {} // Esc gives no answer

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void answer(MessageTile tile);

    QLabel* popis_;
    QLabel* verzia_;
    TileBar* tiles_;
    MessageLayout layout_;
    int glyph_ = -1;
};

// The module's state: the window, created on first use and kept until moduleEnd (empty before).
struct ZeqUtilityMessageState {
    TFormZEQmessage* FormZEQmessage = nullptr;
};
ZeqUtilityMessageState& zeqUtilityMessage();

// Shows Msg modally and returns the answer's modal result. The integer arguments are not used.
int zeqMessageDlg(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons, int sirka);
int zeqMessageDlg(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons, int sirka, int vyska);

namespace zeq_utility_message {
void moduleStart();
// Frees the window.
void moduleEnd();
} // namespace zeq_utility_message

} // namespace zeq
