#pragma once
// The grid's view of its source model: column captions that override the source's header, check-box
// columns, alignment, the filter row's client-side filtering, and the row indicator text of the
// vertical header. Rows keep the source's order.
#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>

namespace zeq {

class GridModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    // Source columns.
    void setColumnCaption(int column, const QString& caption);
    void setCheckBoxColumn(int column, bool on);
    bool isCheckBoxColumn(int column) const { return checkBoxes_.contains(column); }
    void setColumnAlignment(int column, Qt::Alignment alignment);

    // Filter row: an empty text removes the column's condition. A column whose source values are
    // numbers keeps the rows whose value equals the typed number ("," or "." as decimal point);
    // any other column keeps the rows whose shown text contains the typed text, ignoring case.
    void setFilterText(int column, const QString& text);
    QString filterText(int column) const { return filters_.value(column); }
    void clearFilters();
    bool hasFilters() const { return !filters_.isEmpty(); }
    // Drops the conditions of columns the source no longer has (their editors are gone too).
    void dropFiltersFrom(int columnCount);

    // Row (of this model) that the vertical header marks, and whether the mark shows editing.
    void setIndicator(int row, bool editing);
    int indicatorRow() const { return indicatorRow_; }

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static bool isNumeric(const QVariant& v);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QHash<int, QString> captions_;
    QSet<int> checkBoxes_;
    QHash<int, Qt::Alignment> alignments_;
    QHash<int, QString> filters_;
    int indicatorRow_ = -1;
    bool indicatorEditing_ = false;
};

} // namespace zeq
