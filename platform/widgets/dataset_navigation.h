#pragma once
// A RecordNavigation over a Dataset, so that grids, navigators and data-bound fields work on the
// dataset's current row. Pair it with a DatasetTableModel over the same dataset: the model presents
// the dataset's shown rows in the dataset's order, as RecordNavigation requires.
#include "platform/dataset/dataset.h"
#include "platform/widgets/record_navigation.h"

#include <QPointer>

Q_DECLARE_METATYPE(zeq::Bookmark)

namespace zeq {

class DatasetNavigation : public RecordNavigation {
    Q_OBJECT
public:
    explicit DatasetNavigation(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return dataset_.data(); }

    State state() const override;
    int recNo() const override;
    int recordCount() const override;
    // Moving a closed dataset does nothing; moving while editing posts first (the dataset's rule).
    void moveBy(int distance) override;
    void first() override;
    void last() override;
    // Re-reads an open dataset (posting a pending edit first); a closed one stays closed.
    void refresh() override;
    void edit() override;
    void post() override;
    void cancel() override;
    bool canModify() const override;
    bool canRemove() const override;
    void remove() override;
    QVariant bookmark() const override;
    bool gotoBookmark(const QVariant& bookmark) override;

private:
    QPointer<Dataset> dataset_;
};

} // namespace zeq
