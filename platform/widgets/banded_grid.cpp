/*
 * Shows a source model in a QTableView through a GridModel proxy that filters and supplies
 * captions and the row indicator. Around the view sit a GridHeader that takes the bands and filter
 * editors, a footer that paints per-column summaries, a label shown when no row is shown, and a
 * DataNavigator driven by RowNavigation. Shown rows and columns are translated to source ones
 * through the proxy's mapToSource and mapFromSource. When a data navigation is attached, the
 * view's current row and the data's record are kept in step both ways. followDataNavigation moves
 * the view, onCurrentChanged moves the data, and syncing_ stops each from echoing the other.
 * Structural model signals all end in modelChanged.
 */
#include "platform/widgets/banded_grid.h"

#include "platform/widgets/data_navigator.h"
#include "platform/widgets/display_text.h"
#include "platform/widgets/grid_model.h"
#include "platform/widgets/widget_guard.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace zeq {

// ---------------------------------------------------------------------------------------------
// The table view: puts the data into edit state when a cell editor opens, refuses editors on a
// read-only data source, and hands the cell editors' keys to the grid first.

namespace {
// Opens an editable combo box for columns that have a value list and the default editor otherwise.
// It tags every editor with its cell, so key presses inside the editor can be offered to the grid
// before the default handling.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(BandedGrid* grid, GridModel* model)
        : QStyledItemDelegate(grid), grid_(grid), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Value lists are kept by source column, so the shown index is mapped back first.
        const QStringList values = grid_->columnValues(model_->mapToSource(index).column());
        QWidget* editor = nullptr;
        if (!values.isEmpty()) {
            auto* combo = new QComboBox(parent);
            // Editable, so the list suggests values but any other text can still be typed.
            combo->setEditable(true);
            combo->addItems(values);
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        if (editor)
            editor->setProperty("zeqGridCell", QVariant::fromValue(QPersistentModelIndex(index)));
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* editor = qobject_cast<QWidget*>(object);
            const auto cell = editor ? editor->property("zeqGridCell").value<QPersistentModelIndex>()
                                     : QPersistentModelIndex();
            if (cell.isValid()) {
                const QModelIndex source = model_->mapToSource(cell);
                // When the grid's handler takes the key, true swallows it before the base delegate
                // can act on it.
                if (grid_->handleEditKey(source.row(), source.column(), editor,
                                         static_cast<QKeyEvent*>(event)))
                    return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    BandedGrid* grid_;
    GridModel* model_;
};
} // namespace

// Refuses to open an editor while the attached data is inactive or cannot be modified. It puts
// browsing data into edit state only once Qt has actually opened an editor.
class BandedGrid::View : public QTableView {
public:
    explicit View(BandedGrid* grid) : QTableView(grid), grid_(grid) {}

    using QTableView::edit;
    // Exposes the protected updateGeometries, so the grid can re-lay out the header and viewport
    // after caption, band, filter-row or indicator changes.
    void relayout() { updateGeometries(); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        RecordNavigation* data = grid_->dataNavigation_;
        // Without a data navigation, editing is allowed.
        if (data && (!data->isActive() || !data->canModify()))
            return false;
        if (!QTableView::edit(index, trigger, event))
            return false;
        // The editor stays open whatever runGuarded reports, because its result is not checked
        // here.
        if (data && data->state() == RecordNavigation::State::Browse)
            runGuarded([&] { data->edit(); });
        return true;
    }

    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        // The empty-text label is a child of the viewport, so it is resized with it.
        grid_->updateEmptyText();
    }

    void scrollContentsBy(int dx, int dy) override {
        QTableView::scrollContentsBy(dx, dy);
        // The filter editors must follow the header sections when the view scrolls sideways.
        grid_->header_->layoutFilterEditors();
        grid_->update();
    }

private:
    BandedGrid* grid_;
};

// ---------------------------------------------------------------------------------------------
// The footer strip: one cell under each visible column, the summary in the cells that carry one.

class BandedGrid::Footer : public QWidget {
public:
    explicit Footer(BandedGrid* grid) : QWidget(grid), grid_(grid) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // One text line plus 8 pixels of padding; the size policy keeps this height fixed.
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QHeaderView* h = grid_->header_;
        const QWidget* viewport = grid_->view_->viewport();
        // The viewport's horizontal offset relative to the footer. For example, with the viewport
        // 19 px right of the footer's edge, a section at viewport position 0 is drawn at x = 19,
        // under its column.
        const int left = viewport->mapTo(grid_, QPoint(0, 0)).x() - mapTo(grid_, QPoint(0, 0)).x();
        // Clipping to the viewport's width keeps cells scrolled off to the left from painting
        // under the row indicator.
        p.setClipRect(QRect(left, 0, viewport->width(), height()));
        p.setPen(palette().color(QPalette::Mid));
        for (int section = 0; section < h->count(); ++section)
            if (!h->isSectionHidden(section))
                p.drawRect(QRect(left + h->sectionViewportPosition(section), 1, h->sectionSize(section),
                                 height() - 2)
                               .adjusted(0, 0, -1, -1));
        for (auto it = grid_->summaries_.cbegin(); it != grid_->summaries_.cend(); ++it) {
            // Summaries are kept by source column and mapped to the shown column through the
            // source's row 0.
            const int column = grid_->model_
                                   ->mapFromSource(grid_->model_->sourceModel()
                                                       ? grid_->model_->sourceModel()->index(0, it.key())
                                                       : QModelIndex())
                                   .column();
            // When that mapping fails (no source rows, or row 0 filtered out), the source column
            // number is used as the section.
            const int section = column >= 0 ? column : it.key();
            if (section >= h->count() || h->isSectionHidden(section))
                continue;
            const QRect cell(left + h->sectionViewportPosition(section), 1, h->sectionSize(section),
                             height() - 2);
            p.setPen(palette().color(QPalette::ButtonText));
            // The text is padded 4 px on each side and elided to fit the cell.
            p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(it->shown, Qt::ElideRight, cell.width() - 8));
        }
    }

private:
    BandedGrid* grid_;
};

// ---------------------------------------------------------------------------------------------
// Navigation through the shown rows.

class BandedGrid::RowNavigation : public RecordNavigation {
public:
    // Each operation goes to the attached data navigation when there is one. Otherwise it works on
    // the view's current cell and the source model directly.
    explicit RowNavigation(BandedGrid* grid) : RecordNavigation(grid), grid_(grid) {}

    State state() const override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            return data->state();
        // Without data, the grid counts as browsing whenever a source model is set.
        return grid_->model_->sourceModel() ? State::Browse : State::Inactive;
    }
    int recNo() const override {
        const QModelIndex current = grid_->view_->currentIndex();
        // 1-based position in shown order; 0 when no cell is current.
        return current.isValid() ? current.row() + 1 : 0;
    }
    int recordCount() const override { return grid_->model_->sourceModel() ? grid_->model_->rowCount() : 0; }
    void moveBy(int distance) override {
        const int count = recordCount();
        if (count == 0)
            return;
        // Without a focused row, moving forward starts before the first row.
        const int from = recNo() > 0 ? recNo() - 1 : -1;
        // For example, with 10 shown rows and row 3 focused (from 2), moveBy(20) clamps to 9, the
        // last row. With no focus, moveBy(1) goes from -1 to 0.
        const int to = qBound(0, from + distance, count - 1);
        if (to + 1 != recNo())
            grid_->setFocusedRow(grid_->sourceRow(to));
    }
    void refresh() override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            data->refresh();
        else
            grid_->model_->invalidate();
        emit changed();
    }
    void edit() override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            data->edit();
        else if (grid_->view_->currentIndex().isValid())
            grid_->view_->edit(grid_->view_->currentIndex());
    }
    void post() override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            data->post();
    }
    void cancel() override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            data->cancel();
    }
    bool canModify() const override {
        RecordNavigation* data = grid_->dataNavigation_;
        // Without data, modifying is always allowed, while removing needs a source model.
        return data ? data->canModify() : true;
    }
    bool canRemove() const override {
        RecordNavigation* data = grid_->dataNavigation_;
        return data ? data->canRemove() : grid_->model_->sourceModel() != nullptr;
    }
    void remove() override {
        if (RecordNavigation* data = grid_->dataNavigation_) {
            data->remove();
            return;
        }
        const int row = grid_->focusedRow();
        if (row >= 0)
            grid_->model_->sourceModel()->removeRow(row);
    }
    QVariant bookmark() const override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            return data->bookmark();
        const int row = grid_->focusedRow();
        if (row < 0)
            return {};
        // A persistent index on column 0 follows its row when rows are inserted or removed before
        // it.
        return QVariant::fromValue(QPersistentModelIndex(grid_->model_->sourceModel()->index(row, 0)));
    }
    bool gotoBookmark(const QVariant& bookmark) override {
        if (RecordNavigation* data = grid_->dataNavigation_)
            return data->gotoBookmark(bookmark);
        const auto index = bookmark.value<QPersistentModelIndex>();
        // A bookmark whose row was removed, or is now hidden by the filter, fails without moving
        // the focus.
        if (!index.isValid() || !grid_->model_->mapFromSource(index).isValid())
            return false;
        grid_->setFocusedRow(index.row());
        return true;
    }

private:
    BandedGrid* grid_;
};

// ---------------------------------------------------------------------------------------------

BandedGrid::BandedGrid(QWidget* parent)
    : QWidget(parent), model_(new GridModel(this)), view_(new View(this)), header_(new GridHeader(view_)),
      footer_(new Footer(this)), empty_(new QLabel(view_->viewport())), navigator_(new DataNavigator(this)),
      rowNavigation_(new RowNavigation(this)) {
    // The custom header replaces the default one; it receives the bands and the filter editors.
    view_->setHorizontalHeader(header_);
    view_->setItemDelegate(new GridDelegate(this, model_));
    // Whole single rows are selected, matching the single focused record.
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setWordWrap(true);
    view_->setModel(model_);
    QHeaderView* rows = view_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Row heights come from setRowHeight's default section size; a minimum of 1 lets small heights
    // take effect.
    rows->setMinimumSectionSize(1);
    rows->setFixedWidth(18);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setVisible(false);
    empty_->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the viewport beneath it.
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_->setText(QStringLiteral("žiadne údaje"));
    footer_->setVisible(false);
    navigator_->setNavigation(rowNavigation_);
    navigator_->setVisible(false);
    connect(navigator_, &DataNavigator::filterClicked, this, [this] {
        // Hiding the filter row clears every filter first, so no filter stays in force without its
        // editor showing.
        const bool show = !isFilterRowVisible();
        if (!show)
            clearFilters();
        setFilterRowVisible(show);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    layout->addWidget(navigator_);

    // selectionModel exists only after setModel, so this connection must stay below
    // view_->setModel.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &BandedGrid::onCurrentChanged);
    connect(view_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(model_->mapToSource(index).row()); });
    connect(header_, &GridHeader::filterTextChanged, this, [this](int section, const QString& text) {
        // Header sections are shown columns while filters are kept by source column. The section
        // is mapped through shown row 0 and used as is when that fails.
        const int column =
            model_->sourceModel() ? model_->mapToSource(model_->index(0, section)).column() : -1;
        model_->setFilterText(column >= 0 ? column : section, text);
    });
    connect(header_, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::modelReset, this, &BandedGrid::modelChanged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &BandedGrid::modelChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &BandedGrid::modelChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &BandedGrid::modelChanged);
    // Edited values change neither rows nor columns, so only the footer and the navigation state
    // are refreshed.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        recomputeFooter();
        emit rowNavigation_->changed();
    });
    // Inserted columns are put into band order; removed columns go through modelChanged like row
    // changes.
    connect(model_, &QAbstractItemModel::columnsInserted, this, &BandedGrid::applyBandOrder);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &BandedGrid::modelChanged);
    updateEmptyText();
}

BandedGrid::~BandedGrid() {
    // Without this, a changed signal from the data navigation could still call
    // followDataNavigation on a grid being destroyed.
    disconnect(dataConnection_);
}

void BandedGrid::setModel(QAbstractItemModel* source) {
    model_->setSourceModel(source);
    // The band order is applied first, so the new model's sections are arranged before focus and
    // footer are refreshed.
    applyBandOrder();
    modelChanged();
}

QAbstractItemModel* BandedGrid::sourceModel() const {
    return model_->sourceModel();
}

QAbstractItemModel* BandedGrid::viewModel() const {
    return model_;
}

QTableView* BandedGrid::view() const {
    return view_;
}

RecordNavigation* BandedGrid::viewNavigation() const {
    return rowNavigation_;
}

void BandedGrid::setNavigatorVisible(bool visible) {
    navigator_->setVisible(visible);
}

void BandedGrid::setDataNavigation(RecordNavigation* navigation) {
    // The previous data's connection goes first. A null navigation detaches, and the immediate
    // sync moves the view to the new data's record.
    disconnect(dataConnection_);
    dataNavigation_ = navigation;
    if (navigation)
        dataConnection_ =
            connect(navigation, &RecordNavigation::changed, this, &BandedGrid::followDataNavigation);
    followDataNavigation();
}

void BandedGrid::modelChanged() {
    model_->dropFiltersFrom(sourceModel() ? sourceModel()->columnCount() : 0);
    updateEmptyText();
    recomputeFooter();
    // With data, focus follows the data's record; without it, the first shown row is focused if
    // none is.
    if (dataNavigation_)
        followDataNavigation();
    else
        ensureFocus();
    updateIndicator();
    emit rowNavigation_->changed();
}

// Focus the first shown row when rows are shown and none is focused.
void BandedGrid::ensureFocus() {
    if (view_->currentIndex().isValid() || model_->rowCount() == 0)
        return;
    setFocusedRow(sourceRow(0));
}

// syncing_ is set while this moves the view, so the resulting currentChanged is not sent back to
// the data. A changed signal raised during onCurrentChanged's own move only refreshes the
// indicator.
void BandedGrid::followDataNavigation() {
    RecordNavigation* data = dataNavigation_;
    if (!data || syncing_) {
        updateIndicator();
        return;
    }
    // The data's recNo is 1-based. Inactive data gives -1, which clears the current cell.
    const int source = data->isActive() ? data->recNo() - 1 : -1;
    if (source != focusedRow()) {
        syncing_ = true;
        if (source >= 0 && sourceModel() && source < sourceModel()->rowCount()) {
            const QModelIndex shown = model_->mapFromSource(sourceModel()->index(source, 0));
            if (shown.isValid()) {
                // Keeps the current column if there is one; otherwise it takes the column at the
                // header's left edge (-1 there becomes 0).
                const int column = view_->currentIndex().isValid()
                                       ? view_->currentIndex().column()
                                       : view_->horizontalHeader()->logicalIndexAt(0);
                view_->setCurrentIndex(model_->index(shown.row(), qMax(0, column)));
            } else {
                view_->setCurrentIndex(QModelIndex());
            }
        } else {
            view_->setCurrentIndex(QModelIndex());
        }
        syncing_ = false;
    }
    // The data's record is hidden by the filter row: show the first shown row instead.
    if (!view_->currentIndex().isValid() && model_->rowCount() > 0 && model_->hasFilters())
        setFocusedRow(sourceRow(0));
    updateIndicator();
    emit rowNavigation_->changed();
}

// Mirrors a user's move to the data and emits focus signals only when the source row or column
// really changed.
void BandedGrid::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    const int row = current.isValid() ? model_->mapToSource(current).row() : -1;
    const int column = current.isValid() ? model_->mapToSource(current).column() : -1;
    RecordNavigation* data = dataNavigation_;
    // Only moves made outside a sync, to a different record, reach the data.
    if (data && !syncing_ && row >= 0 && data->isActive() && row + 1 != data->recNo()) {
        syncing_ = true;
        const bool moved = runGuarded([&] {
            // Pending edits are posted before leaving the record.
            if (data->isEditing())
                data->post();
            // The distance is relative. For example, with the data on record 4 and source row 6
            // clicked (record 7), this is moveBy(3).
            data->moveBy(row + 1 - data->recNo());
        });
        syncing_ = false;
        // If posting or moving failed, or the data landed on another record, the view is pulled
        // back to the data's record.
        if (!moved || data->recNo() != row + 1) {
            followDataNavigation(); // stay on the data's record
            return;
        }
    }
    updateIndicator();
    if (row != lastFocusedRow_) {
        lastFocusedRow_ = row;
        emit focusedRowChanged(row);
    }
    if (column != lastFocusedColumn_) {
        lastFocusedColumn_ = column;
        emit focusedColumnChanged(column);
    }
    emit rowNavigation_->changed();
}

void BandedGrid::updateIndicator() {
    const QModelIndex current = view_->currentIndex();
    RecordNavigation* data = dataNavigation_;
    // The proxy gets the shown row and whether the data is editing, for the row indicator.
    model_->setIndicator(current.isValid() ? current.row() : -1, data && data->isEditing());
}

void BandedGrid::setColumnCaption(int column, const QString& caption) {
    model_->setColumnCaption(column, caption);
    view_->relayout();
}

QString BandedGrid::columnCaption(int column) const {
    // The caption is read from the proxy, so the source column is mapped through row 0; the plain
    // number is used when that fails.
    const int section = sourceModel() ? model_->mapFromSource(sourceModel()->index(0, column)).column() : -1;
    return model_->headerData(section >= 0 ? section : column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void BandedGrid::setColumnHidden(int column, bool hidden) {
    view_->setColumnHidden(column, hidden);
    header_->layoutFilterEditors();
    header_->viewport()->update();
    footer_->update();
}

bool BandedGrid::isColumnHidden(int column) const {
    return view_->isColumnHidden(column);
}

void BandedGrid::setCheckBoxColumn(int column, bool on) {
    model_->setCheckBoxColumn(column, on);
}

void BandedGrid::setColumnAlignment(int column, Qt::Alignment alignment) {
    model_->setColumnAlignment(column, alignment);
}

void BandedGrid::setColumnWidth(int column, int width) {
    view_->setColumnWidth(column, width);
}

void BandedGrid::setColumnValues(int column, const QStringList& values) {
    // An empty list removes the entry, so createEditor falls back to the default editor for that
    // column.
    if (values.isEmpty())
        values_.remove(column);
    else
        values_.insert(column, values);
}

QStringList BandedGrid::columnValues(int column) const {
    return values_.value(column);
}

int BandedGrid::addBand(const QString& caption, const QList<int>& columns) {
    bands_.append(GridBand{caption, columns});
    header_->setBands(bands_);
    applyBandOrder();
    view_->relayout();
    return int(bands_.size()) - 1;
}

int BandedGrid::bandCount() const {
    return int(bands_.size());
}

QString BandedGrid::bandCaption(int band) const {
    return displayText(bands_.value(band).caption);
}

QList<int> BandedGrid::bandVisibleColumns(int band) const {
    QList<int> visible;
    // Keeps only existing, shown columns and orders them as they appear on screen, not as they
    // were listed.
    for (int column : bands_.value(band).columns)
        if (column >= 0 && column < header_->count() && !header_->isSectionHidden(column))
            visible << column;
    std::sort(visible.begin(), visible.end(),
              [this](int a, int b) { return header_->visualIndex(a) < header_->visualIndex(b); });
    return visible;
}

QRect BandedGrid::bandRect(int band) const {
    return header_->bandRect(band);
}

void BandedGrid::setBandColors(const QColor& background, const QColor& text) {
    header_->setBandColors(background, text);
}

// Packs each band's columns to the left in band order, then puts the remaining columns after them
// in source order.
void BandedGrid::applyBandOrder() {
    const int count = header_->count();
    if (count == 0)
        return;
    int visual = 0;
    for (const GridBand& band : bands_) {
        for (int column : band.columns) {
            if (column < 0 || column >= count)
                continue;
            const int from = header_->visualIndex(column);
            // A column already placed left of the cursor keeps its first place. For example, with
            // 4 columns and bands {2, 0} and {1}, the order becomes 2, 0, 1, 3.
            if (from >= visual) {
                header_->moveSection(from, visual);
                ++visual;
            }
        }
    }
    // Columns in no band keep their source order after the banded ones.
    for (int column = 0; column < count; ++column) {
        const int from = header_->visualIndex(column);
        if (from >= visual) {
            header_->moveSection(from, visual);
            ++visual;
        }
    }
    // The sections moved, so the filter editors are repositioned.
    header_->layoutFilterEditors();
}

void BandedGrid::setFooterVisible(bool visible) {
    footer_->setVisible(visible);
}

bool BandedGrid::isFooterVisible() const {
    // isHidden reports the setting even while the grid itself is not shown.
    return !footer_->isHidden();
}

void BandedGrid::setFooterSummary(int column, SummaryKind kind, int valueColumn, const QString& format,
                                  const QString& text) {
    // Replaces any earlier summary for the column; the shown text is filled in by recomputeFooter.
    summaries_.insert(column, Summary{kind, valueColumn, format, text, {}});
    recomputeFooter();
}

QString BandedGrid::footerText(int column) const {
    return summaries_.value(column).shown;
}

void BandedGrid::recomputeFooter() {
    const QAbstractItemModel* source = sourceModel();
    // Each summary walks the shown (filtered) rows and reads its valueColumn in the source through
    // sourceRow.
    for (auto it = summaries_.begin(); it != summaries_.end(); ++it) {
        double sum = 0;
        int numbers = 0;
        int notNull = 0;
        const int rows = source ? model_->rowCount() : 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex cell = source->index(sourceRow(r), it->valueColumn);
            const QVariant v = cell.data(Qt::EditRole);
            if (v.isNull() || !v.isValid())
                continue;
            ++notNull;
            bool ok = false;
            const double d = v.toDouble(&ok);
            // Count takes every non-null value, Sum and Average only the numeric, non-date ones.
            // For example, 2, "x", null and 4 give Count 3, Sum 6 and Average 3.
            if (ok && v.typeId() != QMetaType::QDate && v.typeId() != QMetaType::QDateTime) {
                sum += d;
                ++numbers;
            }
        }
        QString number;
        switch (it->kind) {
        case SummaryKind::Sum:
            number = formatFloat(it->format, sum);
            break;
        case SummaryKind::Average:
            // An average over no numbers leaves the number empty, so only the text is shown.
            if (numbers > 0)
                number = formatFloat(it->format, sum / numbers);
            break;
        case SummaryKind::Count:
            number = formatFloat(it->format, notNull);
            break;
        }
        // The shown text is the text alone, the number alone, or the text, a space and the number.
        it->shown = it->text.isEmpty() ? number
                    : number.isEmpty() ? it->text
                                       : it->text + QLatin1Char(' ') + number;
    }
    footer_->update();
}

void BandedGrid::setFilterRowVisible(bool visible) {
    header_->setFilterRowVisible(visible);
    view_->relayout();
}

bool BandedGrid::isFilterRowVisible() const {
    return header_->isFilterRowVisible();
}

void BandedGrid::setFilterRowText(const QString& placeholder) {
    header_->setFilterPlaceholder(placeholder);
}

void BandedGrid::setFilterText(int column, const QString& text) {
    if (QLineEdit* editor = header_->filterEditor(column))
        editor->setText(text); // the editor's signal sets the filter
    else
        model_->setFilterText(column, text);
}

QString BandedGrid::filterText(int column) const {
    return model_->filterText(column);
}

void BandedGrid::clearFilters() {
    for (int column = 0; column < header_->count(); ++column)
        if (QLineEdit* editor = header_->filterEditor(column))
            editor->clear();
    // The model's filters are cleared too, which also covers columns that have no editor.
    model_->clearFilters();
}

void BandedGrid::setRowHeight(int height) {
    view_->verticalHeader()->setDefaultSectionSize(qMax(1, height));
}

int BandedGrid::rowHeight() const {
    return view_->verticalHeader()->defaultSectionSize();
}

void BandedGrid::setAlternatingRows(bool on) {
    view_->setAlternatingRowColors(on);
}

bool BandedGrid::alternatingRows() const {
    return view_->alternatingRowColors();
}

void BandedGrid::setRowIndicatorVisible(bool visible) {
    view_->verticalHeader()->setVisible(visible);
    view_->relayout();
}

bool BandedGrid::isRowIndicatorVisible() const {
    return !view_->verticalHeader()->isHidden();
}

QString BandedGrid::rowIndicatorText(int shownRow) const {
    return model_->headerData(shownRow, Qt::Vertical, Qt::DisplayRole).toString();
}

void BandedGrid::setEmptyText(const QString& text) {
    empty_->setText(text);
    updateEmptyText();
}

QString BandedGrid::emptyText() const {
    return empty_->text();
}

bool BandedGrid::isEmptyTextShown() const {
    return !empty_->isHidden();
}

void BandedGrid::updateEmptyText() {
    empty_->setGeometry(view_->viewport()->rect());
    // The label shows whenever no row is shown, including when filters hide every row.
    empty_->setVisible(model_->rowCount() == 0);
}

int BandedGrid::shownRowCount() const {
    return sourceModel() ? model_->rowCount() : 0;
}

int BandedGrid::sourceRow(int shownRow) const {
    if (shownRow < 0 || shownRow >= shownRowCount())
        return -1;
    // Out-of-range rows give -1; a shown row is mapped through its column 0.
    return model_->mapToSource(model_->index(shownRow, 0)).row();
}

int BandedGrid::focusedRow() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? model_->mapToSource(current).row() : -1;
}

void BandedGrid::setFocusedRow(int sourceRow) {
    if (!sourceModel() || sourceRow < 0 || sourceRow >= sourceModel()->rowCount())
        return;
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    QModelIndex shown = model_->mapFromSource(sourceModel()->index(sourceRow, 0));
    if (!shown.isValid())
        return;
    int section = column;
    if (section < 0) {
        // The first visible column.
        for (int visual = 0; visual < header_->count(); ++visual) {
            const int logical = header_->logicalIndex(visual);
            if (!header_->isSectionHidden(logical)) {
                section = logical;
                break;
            }
        }
    }
    // With every column hidden, the section stays -1 and column 0 is used.
    view_->setCurrentIndex(model_->index(shown.row(), qMax(0, section)));
    view_->scrollTo(view_->currentIndex());
}

int BandedGrid::focusedColumn() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? model_->mapToSource(current).column() : -1;
}

void BandedGrid::setFocusedColumn(int column) {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !sourceModel() || column < 0 || column >= sourceModel()->columnCount())
        return;
    // Keeps the focused source row and changes only the column.
    const QModelIndex source = sourceModel()->index(model_->mapToSource(current).row(), column);
    view_->setCurrentIndex(model_->mapFromSource(source));
}

QString BandedGrid::focusedText() const {
    return view_->currentIndex().data(Qt::DisplayRole).toString();
}

bool BandedGrid::handleEditKey(int sourceRow, int column, QWidget* editor, QKeyEvent* key) {
    if (!editKeyHandler_)
        return false;
    bool eaten = false;
    // eaten stays false unless the handler itself returns true.
    runGuarded([&] { eaten = editKeyHandler_(sourceRow, column, editor, key); });
    return eaten;
}

} // namespace zeq
