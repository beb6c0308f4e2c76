/*
 * Presents a Dataset as a flat Qt table whose columns map, through columns_, to field indexes of
 * the dataset. The constructor builds that column list and connects the dataset's signals: a rows
 * reset rebuilds the list inside a model reset, and row, record and state changes emit dataChanged
 * for one whole row. data, headerData and flags each turn a column into a field index with
 * fieldIndexOf and read the FieldDef from the dataset. setData asks flags first, so an edit is
 * only tried where flags allow it.
 */
#include "platform/dataset/dataset_table_model.h"

#include "platform/core/day_number.h"
#include "platform/core/event_guard.h"

namespace zeq {

DatasetTableModel::DatasetTableModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
    // Columns are built before the null check, so a model without a dataset still starts with an
    // empty column list.
    rebuildColumns();
    if (!dataset)
        return;
    connect(dataset, &Dataset::rowsReset, this, &DatasetTableModel::reset);
    connect(dataset, &Dataset::rowChanged, this, &DatasetTableModel::rowUpdated);
    connect(dataset, &Dataset::recordChanged, this,
            [this](int) { rowUpdated(dataset_ ? dataset_->currentRow() : -1); });
    connect(dataset, &Dataset::stateChanged, this,
            [this](DatasetState) { rowUpdated(dataset_ ? dataset_->currentRow() : -1); });
}

void DatasetTableModel::setIncludeHidden(bool on) {
    includeHidden_ = on;
    // Showing or hiding fields changes the column set, so views need a full model reset, not only
    // a header change.
    reset();
}

void DatasetTableModel::rebuildColumns() {
    columns_.clear();
    if (!dataset_)
        return;
    // Column order follows field order: fields 0, 1, 2 with field 1 hidden give columns_ = {0, 2},
    // so column 1 shows field 2.
    for (int i = 0; i < dataset_->fieldCount(); ++i)
        if (includeHidden_ || dataset_->fieldDef(i).visible)
            columns_.push_back(i);
}

void DatasetTableModel::reset() {
    // The rebuild sits between begin and end so that views drop their indexes while columns_
    // changes under them.
    beginResetModel();
    rebuildColumns();
    endResetModel();
}

void DatasetTableModel::rowUpdated(int row) {
    // A row outside the data, or a table with no columns, would give invalid indexes, so nothing
    // is emitted.
    if (row < 0 || row >= rowCount() || columns_.empty())
        return;
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

int DatasetTableModel::columnOf(const QString& fieldName) const {
    if (!dataset_)
        return -1;
    // A field that exists but is hidden has no column and also gives -1.
    const auto f = dataset_->fieldIndex(fieldName);
    if (!f)
        return -1;
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c] == *f)
            return int(c);
    return -1;
}

int DatasetTableModel::fieldIndexOf(int column) const {
    return column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)] : -1;
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataset_)
        return 0;
    return dataset_->recordCount();
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    if (!dataset_ || !index.isValid())
        return {};
    const int f = fieldIndexOf(index.column());
    if (f < 0)
        return {};
    const FieldDef& d = dataset_->fieldDef(f);
    const QVariant v = dataset_->valueAt(index.row(), f);
    switch (role) {
    // A check-box cell shows no text; its value goes out through CheckStateRole instead.
    case Qt::DisplayRole:
        if (d.checkBox)
            return {};
        [[fallthrough]];
    case Qt::EditRole: {
        if (v.isNull())
            return role == Qt::EditRole ? QVariant() : QVariant(QString());
        if (d.kind == FieldKind::Date) {
            // Dates are stored as day numbers; a number that does not convert leaves the cell
            // empty. Editors get a QDate, the display day, month and four-digit year without
            // leading zeros.
            const auto date = dateFromDayNumber(v.toDouble());
            if (!date)
                return {};
            return role == Qt::EditRole ? QVariant(*date)
                                        : QVariant(date->toString(QStringLiteral("d.M.yyyy")));
        }
        if (d.kind == FieldKind::DateTime) {
            const auto dt = dateTimeFromDayNumber(v.toDouble());
            if (!dt)
                return {};
            return role == Qt::EditRole ? QVariant(*dt)
                                        : QVariant(dt->toString(QStringLiteral("d.M.yyyy H:mm:ss")));
        }
        if (d.kind == FieldKind::Time) {
            const auto t = timeFromDayNumber(v.toDouble());
            if (!t)
                return {};
            return role == Qt::EditRole ? QVariant(*t) : QVariant(t->toString(QStringLiteral("H:mm:ss")));
        }
        return v;
    }
    case Qt::CheckStateRole:
        if (!d.checkBox)
            return {};
        // Null or 0 is unchecked; any other number is checked.
        return (v.isNull() || v.toDouble() == 0.0) ? Qt::Unchecked : Qt::Checked;
    case Qt::TextAlignmentRole:
        // A field's own alignment wins; otherwise numbers go right and everything else left, both
        // vertically centred.
        if (d.alignment)
            return int(d.alignment);
        return int((d.isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case FieldNameRole:
        return d.name;
    case RawValueRole:
        return v;
    default:
        return {};
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (!dataset_)
        return {};
    const int f = fieldIndexOf(section);
    if (f < 0)
        return {};
    const FieldDef& d = dataset_->fieldDef(f);
    switch (role) {
    case Qt::DisplayRole:
        // Works on a copy, so RawLabelRole still gets the stored label with its "\r\n".
        return QString(d.label()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    case RawLabelRole:
        return d.label();
    case FieldNameRole:
        return d.name;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
    if (!dataset_ || !index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is enabled and selectable, even when nothing in it can be changed.
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int f = fieldIndexOf(index.column());
    if (f < 0)
        return fl;
    const FieldDef& d = dataset_->fieldDef(f);
    // The dataset, the field and a non-calculated value must all allow writing; a check-box field
    // then becomes user-checkable, any other field editable, never both.
    if (!dataset_->isReadOnly() && !d.readOnly && !d.calculated)
        fl |= d.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Going through flags keeps what setData accepts the same as what the view offers for editing.
    if (!dataset_ || !index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int f = fieldIndexOf(index.column());
    QVariant v = value;
    // A check state is stored as 1 or 0, which data reads back as checked or unchecked; roles
    // other than edit and check state are refused.
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked ? 1 : 0;
    else if (role != Qt::EditRole)
        return false;
    // Called from a view's editor: a failing edit is reported here, never thrown through Qt.
    return guarded([&] { dataset_->setValueAt(index.row(), f, v); });
}

} // namespace zeq
