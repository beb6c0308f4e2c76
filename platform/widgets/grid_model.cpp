/*
 * A QSortFilterProxyModel that layers per-column settings over its source. Captions, check-box
 * columns and alignments are kept in hashes keyed by source column, and filter texts are checked
 * by filterAcceptsRow against every source row. Views address proxy columns, so data, headerData
 * and flags map each index back to its source column before looking up a setting. The vertical
 * header shows a marker only on indicatorRow_. Each setter emits headerDataChanged or dataChanged,
 * or re-runs filtering, so attached views repaint.
 */
#include "platform/widgets/grid_model.h"

#include "platform/core/variant_number.h"
#include "platform/widgets/display_text.h"

namespace zeq {

GridModel::GridModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // Rows are filtered again when source data changes, not only when a filter text changes.
    setDynamicSortFilter(true);
}

void GridModel::setColumnCaption(int column, const QString& caption) {
    captions_.insert(column, caption);
    // Row 0 of the source column is mapped to a proxy column. With no source rows, or the row
    // filtered out, the column is -1 and the whole header range is announced instead.
    const int shown = mapFromSource(sourceModel() ? sourceModel()->index(0, column) : QModelIndex()).column();
    if (shown >= 0)
        emit headerDataChanged(Qt::Horizontal, shown, shown);
    else
        emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void GridModel::setCheckBoxColumn(int column, bool on) {
    if (on)
        checkBoxes_.insert(column);
    else
        checkBoxes_.remove(column);
    // Without rows nothing needs repainting. No role list is given because both the check state
    // and the hidden display text change.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::setColumnAlignment(int column, Qt::Alignment alignment) {
    alignments_.insert(column, alignment);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::TextAlignmentRole});
}

void GridModel::setFilterText(int column, const QString& text) {
    // An unchanged condition returns early without re-filtering: either an empty text for a column
    // with no filter, or the same text again.
    if (text.isEmpty() ? !filters_.contains(column) : filters_.value(column) == text)
        return;
    if (text.isEmpty())
        filters_.remove(column);
    else
        filters_.insert(column, text);
    invalidateRowsFilter();
}

void GridModel::clearFilters() {
    if (filters_.isEmpty())
        return;
    filters_.clear();
    invalidateRowsFilter();
}

// Example: with filters on columns 1 and 5, dropFiltersFrom(3) removes only 5 and re-filters once;
// erase hands back the next iterator.
void GridModel::dropFiltersFrom(int columnCount) {
    bool dropped = false;
    for (auto it = filters_.begin(); it != filters_.end();) {
        if (it.key() >= columnCount) {
            it = filters_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
        invalidateRowsFilter();
}

void GridModel::setIndicator(int row, bool editing) {
    const int old = indicatorRow_;
    if (old == row && indicatorEditing_ == editing)
        return;
    indicatorRow_ = row;
    indicatorEditing_ = editing;
    // Both the old and new rows are announced, skipping any row outside the current row count.
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

// A bool column filters by its text, not as 0 or 1.
bool GridModel::isNumeric(const QVariant& v) {
    return isNumberVariant(v, BoolIsNumber::No);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (index.isValid()) {
        const int column = mapToSource(index).column();
        if (checkBoxes_.contains(column)) {
            if (role == Qt::CheckStateRole) {
                const QVariant v = QSortFilterProxyModel::data(index, Qt::EditRole);
                bool ok = false;
                const double d = v.toDouble(&ok);
                // Values that convert to a number are checked when non-zero (2.5 checked, 0
                // unchecked); others go by toBool().
                return (ok ? d != 0 : v.toBool()) ? Qt::Checked : Qt::Unchecked;
            }
            if (role == Qt::DisplayRole)
                return QVariant();
        }
        if (role == Qt::TextAlignmentRole && alignments_.contains(column))
            return QVariant::fromValue(alignments_.value(column));
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Vertical) {
            // Rows other than the indicator row get an empty string, so no row numbers are shown.
            if (section != indicatorRow_)
                return QString();
            return indicatorEditing_ ? QStringLiteral("✎") : QStringLiteral("▶");
        }
        // Captions are keyed by source column; with no source, or a failed mapping, the section
        // number itself is the key.
        const int column = sourceModel() ? mapToSource(index(0, section)).column() : -1;
        const int sourceColumn = column >= 0 ? column : section;
        if (captions_.contains(sourceColumn))
            return displayText(captions_.value(sourceColumn));
        return displayText(QSortFilterProxyModel::headerData(section, orientation, role).toString());
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (index.isValid() && checkBoxes_.contains(mapToSource(index).column()))
        f &= ~(Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    return f;
}

bool GridModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* src = sourceModel();
    // Every condition must hold; the first one that fails rejects the row.
    for (auto it = filters_.cbegin(); it != filters_.cend(); ++it) {
        const QModelIndex cell = src->index(sourceRow, it.key(), sourceParent);
        const QVariant value = cell.data(Qt::EditRole);
        const QString wanted = it.value().trimmed();
        if (wanted.isEmpty())
            continue; // blanks alone set no condition
        if (isNumeric(value)) {
            // Whether a column is numeric is decided by the value's type, so a null in a numeric
            // column matches no typed number.
            if (value.isNull())
                return false; // NULL is no number, not even zero
            QString number = wanted;
            // Example: typed "2,5" becomes "2.5", and the row is kept only when its value equals
            // 2.5 exactly as a double.
            number.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double typed = number.toDouble(&ok);
            if (!ok || value.toDouble() != typed)
                return false;
        } else if (!cell.data(Qt::DisplayRole).toString().contains(wanted, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

} // namespace zeq
