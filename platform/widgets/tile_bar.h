#pragma once
// A tile navigator: a column of coloured tiles with multi-line captions, arranged in groups that
// may carry a caption of their own. Tiles are addressed by name; each can be hidden and disabled,
// and a click on an enabled tile emits tileClicked(name).
#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zeq {

// One tile: its whole face in the tile colour (the palette's button colour when none is set),
// the caption centred, one line per "\n" (or "\r\n"). A disabled tile shows its caption in the
// palette's disabled text colour.
class Tile : public QAbstractButton {
    Q_OBJECT
public:
    explicit Tile(QWidget* parent = nullptr);

    // The caption as given (line breaks "\r\n" or "\n"); text() holds it with "\n".
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }

    // An invalid colour means the palette's button colour.
    void setTileColor(const QColor& color);
    QColor tileColor() const { return color_; }
    // The colour the face is painted in.
    QColor faceColor() const;
    // The caption's colour on an enabled tile; an invalid colour means black or white, whichever
    // stands out on the tile colour (the palette's text colour on an uncoloured tile).
    void setTextColor(const QColor& color);
    QColor textColor() const { return textColor_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QColor color_;
    QColor textColor_;
};

class TileBar : public QWidget {
    Q_OBJECT
public:
    explicit TileBar(QWidget* parent = nullptr);

    // Adds a group at the bottom and returns its index. An empty caption shows no group header.
    // Group 0 exists from the start, without a caption.
    int addGroup(const QString& caption = {});
    int groupCount() const { return int(groups_.size()); }
    QString groupCaption(int group) const;
    void setGroupVisible(int group, bool visible);

    // Adds a tile at the end of a group (names are unique; an existing name is replaced).
    Tile* addTile(const QString& name, const QString& caption, int group = 0, const QColor& color = {});
    Tile* tile(const QString& name) const;
    QStringList tileNames() const;

    // Visible and enabled flags of a tile, independent of whether the bar itself is shown.
    void setTileVisible(const QString& name, bool visible);
    bool isTileVisible(const QString& name) const;
    void setTileEnabled(const QString& name, bool enabled);
    bool isTileEnabled(const QString& name) const;

    // Clicks a tile as the user would: nothing happens when it is hidden or disabled.
    // Returns whether the click went through.
    bool clickTile(const QString& name);

signals:
    void tileClicked(const QString& name);

private:
    struct Group {
        QWidget* box = nullptr;
        QLabel* header = nullptr;
        QVBoxLayout* layout = nullptr;
    };
    Tile* requireTile(const QString& name) const;

    QVBoxLayout* layout_;
    std::vector<Group> groups_;
    QHash<QString, Tile*> tiles_;
    QStringList order_;
};

} // namespace zeq
