/*
 * Adapts a Dataset to the RecordNavigation interface. Each query reports a neutral value
 * (Inactive, 0, an empty bookmark) when there is no dataset or it is closed. Each command is
 * forwarded only when the dataset can take it. The dataset is held through a QPointer, so the same
 * null checks also cover a dataset destroyed after construction. The dataset's state, row, record,
 * reset, row and active signals are all relayed as the single changed signal, so views re-read
 * everything after any of them.
 */
#include "platform/widgets/dataset_navigation.h"

namespace zeq {

DatasetNavigation::DatasetNavigation(Dataset* dataset, QObject* parent)
    : RecordNavigation(parent), dataset_(dataset) {
    // With no dataset nothing is connected, so changed is never emitted and every query below
    // reports the closed values.
    if (!dataset)
        return;
    connect(dataset, &Dataset::stateChanged, this, &RecordNavigation::changed);
    connect(dataset, &Dataset::currentRowChanged, this, &RecordNavigation::changed);
    connect(dataset, &Dataset::recordChanged, this, &RecordNavigation::changed);
    connect(dataset, &Dataset::rowsReset, this, &RecordNavigation::changed);
    connect(dataset, &Dataset::rowChanged, this, &RecordNavigation::changed);
    connect(dataset, &Dataset::activeChanged, this, &RecordNavigation::changed);
}

RecordNavigation::State DatasetNavigation::state() const {
    if (!dataset_)
        return State::Inactive;
    switch (dataset_->state()) {
    case DatasetState::Inactive:
        return State::Inactive;
    case DatasetState::Edit:
        return State::Edit;
    case DatasetState::Insert:
        return State::Insert;
    // Every other dataset state is shown as Browse, so the navigation distinguishes only four
    // states.
    default:
        return State::Browse;
    }
}

int DatasetNavigation::recNo() const {
    return dataset_ && dataset_->isOpen() ? dataset_->recNo() : 0;
}

int DatasetNavigation::recordCount() const {
    return dataset_ && dataset_->isOpen() ? dataset_->recordCount() : 0;
}

void DatasetNavigation::moveBy(int distance) {
    // A zero distance is not forwarded, so it causes no call on the dataset at all.
    if (dataset_ && dataset_->isOpen() && distance != 0)
        dataset_->moveBy(distance);
}

void DatasetNavigation::first() {
    if (dataset_ && dataset_->isOpen())
        dataset_->first();
}

void DatasetNavigation::last() {
    if (dataset_ && dataset_->isOpen())
        dataset_->last();
}

void DatasetNavigation::refresh() {
    if (dataset_ && dataset_->isOpen())
        dataset_->refresh();
}

void DatasetNavigation::edit() {
    if (dataset_ && dataset_->isOpen())
        dataset_->edit();
}

void DatasetNavigation::post() {
    // Post and cancel reach the dataset only while isEditing() holds, not merely while it is open.
    if (dataset_ && isEditing())
        dataset_->post();
}

void DatasetNavigation::cancel() {
    if (dataset_ && isEditing())
        dataset_->cancel();
}

bool DatasetNavigation::canModify() const {
    return dataset_ && !dataset_->isReadOnly();
}

bool DatasetNavigation::canRemove() const {
    // Removal is offered exactly when modification is.
    return canModify();
}

void DatasetNavigation::remove() {
    // An empty dataset has no current row, so nothing is removed.
    if (dataset_ && dataset_->isOpen() && !dataset_->isEmpty())
        dataset_->remove();
}

QVariant DatasetNavigation::bookmark() const {
    if (!dataset_ || !dataset_->isOpen() || dataset_->isEmpty())
        return {};
    return QVariant::fromValue(dataset_->bookmark());
}

bool DatasetNavigation::gotoBookmark(const QVariant& bookmark) {
    // The value must convert to a Bookmark that is valid; false covers both a rejected bookmark
    // and a move the dataset refuses.
    if (!dataset_ || !dataset_->isOpen() || !bookmark.canConvert<Bookmark>())
        return false;
    const Bookmark b = bookmark.value<Bookmark>();
    return b.isValid() && dataset_->gotoBookmark(b);
}

} // namespace zeq
