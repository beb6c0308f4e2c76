#pragma once
// The grid's column header in three strips: band captions on top (each band spanning its visible
// columns), the column captions (multi-line), and the filter row of one edit per column at the
// bottom. Columns keep the order the bands give them and cannot be dragged.
#include <QColor>
#include <QHeaderView>
#include <QList>

class QLineEdit;

namespace zeq {

struct GridBand {
    QString caption;
    QList<int> columns; // logical columns, left to right
};

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    void setBands(const QList<GridBand>& bands);
    const QList<GridBand>& bands() const { return bands_; }
    void setBandColors(const QColor& background, const QColor& text);
    QColor bandBackground() const { return bandBackground_; }
    // The band's area in header coordinates, empty when none of its columns is visible.
    QRect bandRect(int band) const;
    int bandHeight() const;

    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return filterVisible_; }
    void setFilterPlaceholder(const QString& text);
    QString filterPlaceholder() const { return placeholder_; }
    // The filter edit of a logical column (created on demand while the filter row is shown).
    QLineEdit* filterEditor(int column);
    void layoutFilterEditors();
    int filterRowHeight() const;

    QSize sizeHint() const override;

    // A column caption is drawn word-wrapped within its section; the caption strip is as high as
    // the tallest wrapped caption needs. A caption that still does not fit is elided and shows its
    // full text as tooltip.
    QRect captionTextRect(int logicalIndex) const; // in viewport coordinates
    bool isCaptionFullyShown(int logicalIndex) const;

signals:
    void filterTextChanged(int column, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool inCaptionStrip(const QPoint& pos) const;
    QString captionOf(int logicalIndex) const;
    QFont captionFont() const;
    // The height the caption strip needs for the current section widths.
    int captionStripHeight() const;
    void syncEditors();

    QList<GridBand> bands_;
    QColor bandBackground_;
    QColor bandText_;
    bool filterVisible_ = false;
    QString placeholder_;
    QList<QLineEdit*> editors_; // by logical column
};

} // namespace zeq
