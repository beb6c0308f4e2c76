/*
 * Implements the tile navigator. Tile paints its own face, border, caption and focus frame, and
 * TileBar stacks one box per group in a vertical layout above a trailing stretch. TileBar keeps
 * three records of its tiles in step: the name-to-tile hash for lookup, order_ for tileNames(),
 * and each group's layout for where the tile appears. The name-addressed accessors go through
 * requireTile, so an unknown name throws std::out_of_range, while groupCaption and setGroupVisible
 * quietly ignore a bad index. Each tile's clicked signal is relayed as tileClicked carrying the
 * tile's name.
 */
#include "platform/widgets/tile_bar.h"

#include "platform/widgets/display_text.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <stdexcept>

namespace zeq {

Tile::Tile(QWidget* parent) : QAbstractButton(parent) {
    // The fixed vertical policy keeps each tile at its sizeHint height in the group's column.
    // WA_Hover makes Qt repaint the tile when the mouse enters or leaves, which the hover shade in
    // paintEvent depends on.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void Tile::setCaption(const QString& caption) {
    // caption_ keeps the text as given for caption(), while the button text gets the displayText
    // form. updateGeometry is needed because sizeHint measures text(), so the layout must ask for
    // it again.
    caption_ = caption;
    setText(displayText(caption));
    updateGeometry();
    update();
}

void Tile::setTileColor(const QColor& color) {
    color_ = color;
    update();
}

void Tile::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

QColor Tile::faceColor() const {
    // An unset (invalid) tile colour falls back to the palette's button colour, so uncoloured
    // tiles follow the style.
    return color_.isValid() ? color_ : palette().color(QPalette::Button);
}

QSize Tile::sizeHint() const {
    // fontMetrics().size counts each line break, so a two-line caption is measured at two lines'
    // height. The hint pads by 24 and 16 pixels and never goes below 96x48. For example, text of
    // 120x30 gives 144x48, because 30 + 16 is still under 48.
    const QSize textSize = fontMetrics().size(0, text());
    return {qMax(96, textSize.width() + 24), qMax(48, textSize.height() + 16)};
}

void Tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor face = faceColor();
    // A pressed face wins over the hover shade, and a disabled tile under the mouse keeps its
    // plain face.
    if (isDown())
        face = face.darker(115);
    else if (underMouse() && isEnabled())
        face = face.lighter(110);
    p.fillRect(rect(), face);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // A disabled tile always uses the palette's disabled text colour, whatever textColor_ or
    // color_ hold. On an enabled tile an explicit text colour wins. With only a tile colour set,
    // the gray level of the shaded face picks the text colour: a face of (0,0,128) has qGray 20,
    // below 128, so the text is white.
    QColor textColor =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (isEnabled() && textColor_.isValid())
        textColor = textColor_;
    else if (isEnabled() && color_.isValid())
        textColor = qGray(face.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
    p.setPen(textColor);
    // The text box is inset 6 by 4 pixels inside the one-pixel border, and long lines word-wrap.
    p.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap, text());
    // The style draws the focus frame 2 pixels inside the edge, so it does not cover the border.
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

TileBar::TileBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    // The stretch is added before any group. addGroup inserts each box just before it, so the
    // groups stay packed at the top in creation order.
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(8);
    layout_->addStretch(1);
    addGroup();
}

int TileBar::addGroup(const QString& caption) {
    Group g;
    g.box = new QWidget(this);
    g.layout = new QVBoxLayout(g.box);
    g.layout->setContentsMargins(0, 0, 0, 0);
    g.layout->setSpacing(2);
    // The header label is created even for an empty caption, only hidden, so groupCaption can
    // always read it. groupCaption returns the displayText form rather than the caption as passed.
    g.header = new QLabel(displayText(caption), g.box);
    g.header->setVisible(!caption.isEmpty());
    g.layout->addWidget(g.header);
    layout_->insertWidget(layout_->count() - 1, g.box); // before the stretch
    groups_.push_back(g);
    return int(groups_.size()) - 1;
}

QString TileBar::groupCaption(int group) const {
    if (group < 0 || group >= groupCount())
        return {};
    return groups_[group].header->text();
}

void TileBar::setGroupVisible(int group, bool visible) {
    if (group >= 0 && group < groupCount())
        groups_[group].box->setVisible(visible);
}

Tile* TileBar::addTile(const QString& name, const QString& caption, int group, const QColor& color) {
    // The group is checked before any existing tile is touched, so a bad index throws without
    // removing anything.
    if (group < 0 || group >= groupCount())
        throw std::out_of_range("TileBar::addTile: no such group");
    // A tile of the same name is deleted and its name leaves order_. The new tile is appended, so
    // a replaced name moves to the end of tileNames() and may land in another group.
    if (Tile* old = tiles_.value(name)) {
        order_.removeAll(name);
        delete old;
    }
    auto* t = new Tile(groups_[group].box);
    t->setObjectName(name);
    t->setCaption(caption);
    t->setTileColor(color);
    groups_[group].layout->addWidget(t);
    tiles_.insert(name, t);
    order_ << name;
    // The name is captured by value, so tileClicked reports the name the tile was added under.
    connect(t, &Tile::clicked, this, [this, name] { emit tileClicked(name); });
    return t;
}

Tile* TileBar::tile(const QString& name) const {
    return tiles_.value(name);
}

QStringList TileBar::tileNames() const {
    return order_;
}

Tile* TileBar::requireTile(const QString& name) const {
    // Every name-addressed setter and getter goes through here, so an unknown name throws instead
    // of being ignored.
    Tile* t = tiles_.value(name);
    if (!t)
        throw std::out_of_range("TileBar: no tile named " + name.toStdString());
    return t;
}

void TileBar::setTileVisible(const QString& name, bool visible) {
    requireTile(name)->setVisible(visible);
}

bool TileBar::isTileVisible(const QString& name) const {
    // isHidden reports the tile's own flag, so unlike isVisible the answer stays the same when the
    // bar or the group box is hidden.
    return !requireTile(name)->isHidden();
}

void TileBar::setTileEnabled(const QString& name, bool enabled) {
    requireTile(name)->setEnabled(enabled);
}

bool TileBar::isTileEnabled(const QString& name) const {
    return requireTile(name)->isEnabled();
}

bool TileBar::clickTile(const QString& name) {
    Tile* t = requireTile(name);
    // QAbstractButton::click() does nothing on a disabled button but still fires on a hidden one.
    // The hidden check keeps programmatic clicks in line with what the user can reach.
    if (t->isHidden() || !t->isEnabled())
        return false;
    t->click();
    return true;
}

} // namespace zeq
