/*
 * Keeps a 0-based current row, which is -1 when the model starts empty, and a state, and it emits
 * changed after each step that alters them. Tests steer it through the public flags and read the
 * counters afterwards. A move away from the row first posts a pending edit.
 */
#pragma once
// A record navigation over the rows of a model, as a data source would offer it: a current row,
// browse/edit state, posts counted, optional failures.
#include "platform/widgets/record_navigation.h"

#include <QAbstractItemModel>
#include <stdexcept>

class FakeNavigation : public zeq::RecordNavigation {
public:
    explicit FakeNavigation(QAbstractItemModel* model) : model_(model) {
        if (model_->rowCount() > 0)
            current_ = 0;
    }

    State state() const override { return state_; }
    // recNo is 1-based, and both it and the count are 0 while Inactive.
    int recNo() const override { return state_ == State::Inactive ? 0 : current_ + 1; }
    int recordCount() const override { return state_ == State::Inactive ? 0 : model_->rowCount(); }
    void moveBy(int distance) override {
        if (model_->rowCount() == 0)
            return;
        // The target is clamped to the model. On row 4 of 5, moveBy(1) stays on 4 and emits
        // nothing.
        const int to = qBound(0, current_ + distance, model_->rowCount() - 1);
        if (to != current_) {
            // If the post throws, the move is not made.
            if (isEditing())
                post();
            current_ = to;
            emit changed();
        }
    }
    void refresh() override {
        ++refreshes;
        emit changed();
    }
    void edit() override {
        // Only a Browse source with a current row can enter Edit.
        if (current_ < 0 || state_ != State::Browse)
            return;
        state_ = State::Edit;
        emit changed();
    }
    void post() override {
        // Throwing before the count and state change keeps the source in Edit.
        if (failPost)
            throw std::runtime_error("záznam sa nedá uložiť");
        ++posts;
        state_ = State::Browse;
        emit changed();
    }
    void cancel() override {
        state_ = State::Browse;
        emit changed();
    }
    bool canModify() const override { return !readOnly; }
    bool canRemove() const override { return true; }
    void remove() override {
        model_->removeRow(current_);
        // Removing the last of 5 rows (index 4) moves the current row to 3.
        current_ = qMin(current_, model_->rowCount() - 1);
        emit changed();
    }
    // The bookmark is the 0-based row, so gotoBookmark accepts only values below the row count.
    QVariant bookmark() const override { return current_ >= 0 ? QVariant(current_) : QVariant(); }
    bool gotoBookmark(const QVariant& b) override {
        if (!b.isValid() || b.toInt() >= model_->rowCount())
            return false;
        current_ = b.toInt();
        emit changed();
        return true;
    }

    void close() {
        state_ = State::Inactive;
        emit changed();
    }
    // Absolute 0-based positioning through moveBy, so the target is clamped and any edit is
    // posted.
    void moveTo(int row) { moveBy(row - current_); }

    bool readOnly = false;
    bool failPost = false;
    int posts = 0;
    int refreshes = 0;

private:
    QAbstractItemModel* model_;
    State state_ = State::Browse;
    int current_ = -1;
};
