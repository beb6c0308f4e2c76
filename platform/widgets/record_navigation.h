#pragma once
// The record-navigation interface that the navigator, the grid and the data-bound fields work
// through. A data source (a dataset adapter, a grid's view of its rows) implements it:
//
//   state()        Inactive (closed), Browse, Edit or Insert.
//   recNo()        1-based number of the current record; 0 when there is none (closed or empty).
//   recordCount()  number of records; 0 when closed.
//   moveBy(n)      moves the current record by n (negative: back), stopping at the first and the
//                  last record; first/prior/next/last default to moveBy.
//   refresh()      re-reads the records, keeping the current one where it can.
//   edit()         starts editing the current record (does nothing without one);
//   post()/cancel() end it, storing or dropping the changes.
//   canModify()    false for a read-only source (the navigator then disables edit and delete).
//   canRemove()/remove(), bookmark()/gotoBookmark(): optional, unsupported by default.
//
// Whenever any of these values changes (position, state, count, or the current record's data),
// the implementation emits changed(). Operations may throw; callers in the GUI run them guarded.
// Widgets that bind a model to a navigation take model row recNo() - 1 as the current record, so
// the model must present the records in the navigation's order.
#include <QObject>
#include <QVariant>

namespace zeq {

class RecordNavigation : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    using QObject::QObject;

    virtual State state() const = 0;
    virtual int recNo() const = 0;
    virtual int recordCount() const = 0;
    virtual void moveBy(int distance) = 0;
    virtual void refresh() = 0;
    virtual void edit() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;

    virtual void first() { moveBy(1 - recNo()); }
    virtual void prior() { moveBy(-1); }
    virtual void next() { moveBy(1); }
    virtual void last() { moveBy(recordCount() - recNo()); }

    virtual bool canModify() const { return true; }
    virtual bool canRemove() const { return false; }
    virtual void remove() {}
    // An invalid bookmark means "none"; gotoBookmark returns false when the record is gone.
    virtual QVariant bookmark() const { return {}; }
    virtual bool gotoBookmark(const QVariant&) { return false; }

    bool isActive() const { return state() != State::Inactive; }
    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }

signals:
    void changed();
};

} // namespace zeq
