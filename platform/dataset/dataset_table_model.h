#pragma once
// A table model over a Dataset for the grids: one row per shown row, one column per field (hidden
// fields left out unless asked for). Header data are the display labels (line breaks as "\n"); a
// check-box field answers the check-state role; alignment follows the field. Editing a cell moves
// the dataset there, edits and sets the field; the dataset posts when the row is left.
#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

namespace zeq {

class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        FieldNameRole = Qt::UserRole + 1, // header and cells: the field's name
        RawLabelRole,                     // header: the label as stored ("\r\n" kept)
        RawValueRole,                     // cells: the stored value (day numbers for dates)
    };

    explicit DatasetTableModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return dataset_.data(); }
    void setIncludeHidden(bool on);
    // The column of a field, or -1.
    int columnOf(const QString& fieldName) const;
    // The field index of a column.
    int fieldIndexOf(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void rebuildColumns();
    void reset();
    void rowUpdated(int row);

    QPointer<Dataset> dataset_;
    bool includeHidden_ = false;
    std::vector<int> columns_; // field index per column
};

} // namespace zeq
