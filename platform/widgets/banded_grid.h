#pragma once
// A banded grid over any table model: bands over the visible columns, column captions with line
// breaks, hidden columns, check-box columns, a footer with summaries, a filter row that filters
// the shown rows client-side (typed text never reaches a database), a fixed row height,
// alternating rows, a text shown when no row is shown ("žiadne údaje"), a row indicator, and an
// optional navigator under it.
//
// Rows: the grid shows the source model's rows in their order, less the rows the filter row hides.
// viewNavigation() navigates the shown rows (recNo = shown row + 1); a navigator or data-bound
// fields bound to it should use viewModel() as their model. setDataNavigation() couples the grid to
// the record navigation of the data behind the model (source row r is record r + 1): focusing a row
// moves the data to that record (posting a pending edit first), and moving the data focuses its
// row. The view navigation then takes its state, editing, refresh, delete and bookmarks from it.
#include "platform/widgets/grid_header.h"
#include "platform/widgets/record_navigation.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractItemModel;
class QKeyEvent;
class QLabel;
class QTableView;

namespace zeq {

class DataNavigator;
class GridModel;

class BandedGrid : public QWidget {
    Q_OBJECT
public:
    enum class SummaryKind { Sum, Average, Count };

    explicit BandedGrid(QWidget* parent = nullptr);
    ~BandedGrid() override;

    void setModel(QAbstractItemModel* source);
    QAbstractItemModel* sourceModel() const;
    // The rows as shown (filtered), for navigators and fields bound to the view.
    QAbstractItemModel* viewModel() const;
    QTableView* view() const;
    GridHeader* header() const { return header_; }

    void setDataNavigation(RecordNavigation* navigation);
    RecordNavigation* dataNavigation() const { return dataNavigation_; }
    RecordNavigation* viewNavigation() const;
    // The navigator under the grid, bound to viewNavigation() (hidden at start).
    DataNavigator* navigator() const { return navigator_; }
    void setNavigatorVisible(bool visible);

    // Columns are source columns.
    void setColumnCaption(int column, const QString& caption);
    // The caption as shown ("\n" line breaks).
    QString columnCaption(int column) const;
    void setColumnHidden(int column, bool hidden);
    bool isColumnHidden(int column) const;
    void setCheckBoxColumn(int column, bool on = true);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void setColumnWidth(int column, int width);
    // Values a cell editor of the column offers in a drop-down list (typing stays possible).
    void setColumnValues(int column, const QStringList& values);
    QStringList columnValues(int column) const;
    // Columns are shown visible-band by band; columns in no band follow in source order.
    // Returns the band's index.
    int addBand(const QString& caption, const QList<int>& columns);
    int bandCount() const;
    QString bandCaption(int band) const;
    // The band's visible columns, left to right.
    QList<int> bandVisibleColumns(int band) const;
    // The band's area over the columns, in the view's viewport coordinates (x) and the header's (y).
    QRect bandRect(int band) const;
    void setBandColors(const QColor& background, const QColor& text);

    // Footer summaries: the summary of valueColumn over the shown rows, shown under column as
    // "text number" (the number by formatFloat; an average of no values shows the text alone).
    // Sum and Average skip cells that are not numbers; Count counts cells that are not null.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    void setFooterSummary(int column, SummaryKind kind, int valueColumn, const QString& format,
                          const QString& text);
    QString footerText(int column) const;

    // The filter row: one edit per column, each with the placeholder text.
    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const;
    void setFilterRowText(const QString& placeholder);
    void setFilterText(int column, const QString& text);
    QString filterText(int column) const;
    void clearFilters();

    void setRowHeight(int height);
    int rowHeight() const;
    void setAlternatingRows(bool on);
    bool alternatingRows() const;
    void setRowIndicatorVisible(bool visible);
    bool isRowIndicatorVisible() const;
    // The indicator text of a shown row: "▶" at the focused row, "✎" while it is edited, else "".
    QString rowIndicatorText(int shownRow) const;

    void setEmptyText(const QString& text);
    QString emptyText() const;
    // Whether the empty text is shown (no row is shown).
    bool isEmptyTextShown() const;

    int shownRowCount() const;
    // Source row of a shown row, -1 when out of range.
    int sourceRow(int shownRow) const;
    // The focused row (source row, -1 when none) and column (source column).
    int focusedRow() const;
    void setFocusedRow(int sourceRow);
    int focusedColumn() const;
    void setFocusedColumn(int column);
    // The focused cell's shown value (display text).
    QString focusedText() const;

    // Called for each key press in a cell editor before the editor sees it; return true to eat
    // the key. Arguments: the source row and column being edited, the editor, the key.
    using EditKeyHandler = std::function<bool(int sourceRow, int column, QWidget* editor, QKeyEvent* key)>;
    void setEditKeyHandler(EditKeyHandler handler) { editKeyHandler_ = std::move(handler); }
    bool handleEditKey(int sourceRow, int column, QWidget* editor, QKeyEvent* key);

signals:
    void focusedRowChanged(int sourceRow);
    void focusedColumnChanged(int column);
    void rowDoubleClicked(int sourceRow);

private:
    class View;
    class Footer;
    class RowNavigation;
    friend class View;
    friend class RowNavigation;

    void applyBandOrder();
    void updateEmptyText();
    void recomputeFooter();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void followDataNavigation();
    void ensureFocus();
    void updateIndicator();
    void modelChanged();

    struct Summary {
        SummaryKind kind;
        int valueColumn;
        QString format;
        QString text;
        QString shown;
    };

    GridModel* model_;
    View* view_;
    GridHeader* header_;
    Footer* footer_;
    QLabel* empty_;
    DataNavigator* navigator_;
    RowNavigation* rowNavigation_;
    QPointer<RecordNavigation> dataNavigation_;
    QMetaObject::Connection dataConnection_;
    QList<GridBand> bands_;
    QHash<int, Summary> summaries_;
    QHash<int, QStringList> values_;
    EditKeyHandler editKeyHandler_;
    bool syncing_ = false;
    int lastFocusedColumn_ = -1;
    int lastFocusedRow_ = -1;
};

} // namespace zeq
