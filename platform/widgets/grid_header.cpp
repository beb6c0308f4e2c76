/*
 * A horizontal header whose viewport is split top to bottom into a band strip, a caption strip and
 * a filter row. bandHeight() and filterRowHeight() are zero when there are no bands or the row is
 * hidden. Every rectangle, hit test and paint offset is derived from these two heights and the
 * viewport height. Captions are wrapped and painted by the header itself, and sizeHint grows to
 * the tallest wrapped caption. One QLineEdit per section lives on the viewport: syncEditors
 * matches their number to count(), layoutFilterEditors places them, and their text leaves through
 * filterTextChanged.
 */
#include "platform/widgets/grid_header.h"

#include "platform/widgets/display_text.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

namespace zeq {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(false);
    setSectionsClickable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Editors follow section positions, so every change of section geometry lays them out again; a
    // change of section count first adds or removes editors.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::layoutFilterEditors);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::layoutFilterEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::syncEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::layoutFilterEditors);
    // A wider or narrower column may change the height its wrapped caption needs.
    connect(this, &QHeaderView::sectionResized, this, [this] { updateGeometry(); });
}

void GridHeader::setBands(const QList<GridBand>& bands) {
    bands_ = bands;
    // updateGeometry lets the layout pick up the new sizeHint, which includes bandHeight().
    updateGeometry();
    viewport()->update();
    layoutFilterEditors();
}

void GridHeader::setBandColors(const QColor& background, const QColor& text) {
    bandBackground_ = background;
    bandText_ = text;
    viewport()->update();
}

int GridHeader::bandHeight() const {
    // Both strips scale with the font plus fixed padding; an empty band list or a hidden filter
    // row takes no height at all.
    return bands_.isEmpty() ? 0 : fontMetrics().height() + 8;
}

int GridHeader::filterRowHeight() const {
    return filterVisible_ ? fontMetrics().height() + 10 : 0;
}

QRect GridHeader::bandRect(int band) const {
    if (band < 0 || band >= bands_.size())
        return {};
    // The extremes let the first visible column set both ends. If no column counts, left stays
    // above right and an empty rect is returned. Example: columns at x 100 width 50 and x 150
    // width 80 give left 100, right 230, width 130.
    int left = INT_MAX;
    int right = INT_MIN;
    for (int column : bands_[band].columns) {
        if (column < 0 || column >= count() || isSectionHidden(column))
            continue;
        const int x = sectionViewportPosition(column);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(column));
    }
    if (left > right)
        return {};
    return QRect(left, 0, right - left, bandHeight());
}

namespace {
constexpr int kCaptionMarginX = 4;
constexpr int kCaptionMarginY = 3;
constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
} // namespace

QString GridHeader::captionOf(int logicalIndex) const {
    if (!model())
        return {};
    return displayText(model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
}

QFont GridHeader::captionFont() const {
    QFont f = font();
    f.setBold(true);
    return f;
}

int GridHeader::captionStripHeight() const {
    const QFontMetrics fm(captionFont());
    int h = fm.height();
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i))
            continue;
        // Each wrap width is the section size less both margins, at least 1 so a collapsed section
        // still measures. The 10000-pixel height lets boundingRect report the full wrapped height.
        const int w = qMax(1, sectionSize(i) - 2 * kCaptionMarginX);
        h = qMax(h, fm.boundingRect(QRect(0, 0, w, 10000), kCaptionFlags, captionOf(i)).height());
    }
    // Example: with the tallest caption wrapping to a 32-pixel block, the strip is 32 + 2 * 3 = 38
    // pixels high.
    return h + 2 * kCaptionMarginY;
}

QSize GridHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(captionStripHeight() + bandHeight() + filterRowHeight());
    return s;
}

QRect GridHeader::captionTextRect(int logicalIndex) const {
    const int x = sectionViewportPosition(logicalIndex);
    // The strip takes the viewport's current height less the band and filter strips, so it
    // reflects the laid-out height rather than sizeHint.
    const QRect strip(x, bandHeight(), sectionSize(logicalIndex),
                      viewport()->height() - bandHeight() - filterRowHeight());
    return strip.adjusted(kCaptionMarginX, kCaptionMarginY, -kCaptionMarginX, -kCaptionMarginY);
}

bool GridHeader::isCaptionFullyShown(int logicalIndex) const {
    const QRect r = captionTextRect(logicalIndex);
    const QRect needed =
        QFontMetrics(captionFont())
            .boundingRect(QRect(0, 0, qMax(1, r.width()), 10000), kCaptionFlags, captionOf(logicalIndex));
    // Both width and height must fit inside the margins. A caption taller than the strip counts as
    // not fully shown, so it is elided and gets the tooltip.
    return needed.width() <= r.width() && needed.height() <= r.height();
}

void GridHeader::setFilterRowVisible(bool visible) {
    filterVisible_ = visible;
    // syncEditors creates editors for every section even while the row is hidden;
    // layoutFilterEditors then only hides them.
    syncEditors();
    updateGeometry();
    viewport()->update();
}

void GridHeader::setFilterPlaceholder(const QString& text) {
    placeholder_ = text;
    // Existing editors take the new placeholder here; editors created later get it in syncEditors.
    for (QLineEdit* e : editors_)
        if (e)
            e->setPlaceholderText(text);
}

QLineEdit* GridHeader::filterEditor(int column) {
    if (column < 0 || column >= count())
        return nullptr;
    // Syncing first makes an editor for a newly added column exist before it is looked up; value()
    // yields nullptr for an index still outside the list.
    syncEditors();
    return editors_.value(column);
}

void GridHeader::syncEditors() {
    // Read the count once: while the model resets, the header's count is not stable between calls.
    const int wanted = qMax(0, count());
    // Editors are indexed by logical column and are only removed or added at the end. So each
    // editor's captured column stays its own.
    while (editors_.size() > wanted)
        delete editors_.takeLast();
    while (editors_.size() < wanted) {
        const int column = int(editors_.size());
        auto* e = new QLineEdit(viewport());
        e->setPlaceholderText(placeholder_);
        e->setFrame(false);
        connect(e, &QLineEdit::textChanged, this,
                [this, column](const QString& t) { emit filterTextChanged(column, t); });
        editors_ << e;
    }
    layoutFilterEditors();
}

void GridHeader::layoutFilterEditors() {
    const int h = filterRowHeight();
    for (int column = 0; column < editors_.size(); ++column) {
        QLineEdit* e = editors_[column];
        const bool shown = filterVisible_ && column < count() && !isSectionHidden(column);
        if (shown)
            e->setGeometry(sectionViewportPosition(column) + 1, viewport()->height() - h + 1,
                           sectionSize(column) - 2, h - 2);
        e->setVisible(shown);
    }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The section's face by the style, the caption wrapped by us: the style would draw it on one
    // line per break and cut what does not fit.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    // The style draws the section face only in the caption strip, and with its text cleared it
    // draws no caption of its own.
    opt.rect = rect.adjusted(0, bandHeight(), 0, -filterRowHeight());
    opt.section = logicalIndex;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const QRect textRect =
        opt.rect.adjusted(kCaptionMarginX, kCaptionMarginY, -kCaptionMarginX, -kCaptionMarginY);
    const QString caption = captionOf(logicalIndex);
    painter->save();
    painter->setFont(captionFont());
    painter->setPen(palette().color(QPalette::ButtonText));
    // Clipping keeps wrapped or elided text out of the band and filter strips.
    painter->setClipRect(opt.rect);
    if (isCaptionFullyShown(logicalIndex)) {
        painter->drawText(textRect, kCaptionFlags, caption);
    } else {
        // Each explicit line is cut with an ellipsis to the width and not wrapped; the full text
        // is left for the tooltip in viewportEvent.
        const QFontMetrics fm(captionFont());
        QStringList lines;
        for (const QString& line : caption.split(QLatin1Char('\n')))
            lines << fm.elidedText(line, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, lines.join(QLatin1Char('\n')));
    }
    painter->restore();
}

void GridHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    QPainter p(viewport());
    // The base class paints the sections first. Then the filter row gets the Base color behind its
    // editors, and the band strip is drawn over the top.
    if (filterVisible_) {
        const int h = filterRowHeight();
        p.fillRect(QRect(0, viewport()->height() - h, viewport()->width(), h),
                   palette().color(QPalette::Base));
    }
    if (bands_.isEmpty())
        return;
    // Invalid colors mean none were set, so the palette's button colors are used.
    const QColor background = bandBackground_.isValid() ? bandBackground_ : palette().color(QPalette::Button);
    const QColor text = bandText_.isValid() ? bandText_ : palette().color(QPalette::ButtonText);
    // The whole strip is first filled with the Window color, so space above columns that belong to
    // no band shows no band face.
    p.fillRect(QRect(0, 0, viewport()->width(), bandHeight()), palette().color(QPalette::Window));
    for (int b = 0; b < bands_.size(); ++b) {
        const QRect r = bandRect(b);
        if (r.isEmpty())
            continue;
        p.fillRect(r, background);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(text);
        // The caption is inset 4 pixels on each side so it does not touch the band's border.
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignCenter, displayText(bands_[b].caption));
    }
}

bool GridHeader::inCaptionStrip(const QPoint& pos) const {
    return pos.y() >= bandHeight() && pos.y() < viewport()->height() - filterRowHeight();
}

// Presses on the band strip do nothing (no sorting or resizing from there).
void GridHeader::mousePressEvent(QMouseEvent* event) {
    // Presses in the band strip or filter row are dropped, so they neither sort nor start a
    // resize.
    if (inCaptionStrip(event->position().toPoint()))
        QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent* event) {
    // Moves with a button held always pass, so a drag begun in the caption strip continues when
    // the pointer leaves it. Moves without a button pass only inside the caption strip.
    if (inCaptionStrip(event->position().toPoint()) || event->buttons() != Qt::NoButton)
        QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Releases always pass, so any press or drag the base class started is finished.
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (inCaptionStrip(event->position().toPoint()))
        QHeaderView::mouseDoubleClickEvent(event);
}

bool GridHeader::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int section = logicalIndexAt(help->pos());
        // The tooltip appears only over a caption in the caption strip that is not fully shown;
        // returning true consumes the event instead of the base tooltip.
        if (section >= 0 && inCaptionStrip(help->pos()) && !isCaptionFullyShown(section)) {
            QToolTip::showText(help->globalPos(), captionOf(section), this);
            return true;
        }
    }
    const bool result = QHeaderView::viewportEvent(event);
    // The filter row sits at the viewport's bottom, so a resize moves the editors.
    if (event->type() == QEvent::Resize)
        layoutFilterEditors();
    return result;
}

} // namespace zeq
