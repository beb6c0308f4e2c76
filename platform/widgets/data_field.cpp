/*
 * Binds a memo and a line edit to one model column at the current record of a RecordNavigation
 * through a shared FieldLink. FieldLink listens to the model's content and structure signals and
 * to the navigation's changed signal, and turns each into refreshNeeded, on which a field re-reads
 * the display text. Each field keeps shown_, the last text read or written, so commit writes only
 * when the user's text differs from it. Writing goes through FieldLink::write, which puts a
 * browsing navigation into edit before setData. commitFocusedDataField lets buttons that take no
 * focus flush the focused field first.
 */
#include "platform/widgets/data_field.h"

#include "platform/widgets/widget_guard.h"

#include <QAbstractItemModel>
#include <QApplication>

namespace zeq {

FieldLink::FieldLink(QObject* parent) : QObject(parent) {}

void FieldLink::bind(QAbstractItemModel* model, int column, RecordNavigation* navigation) {
    // Old connections are dropped first, so a rebound field no longer refreshes for its previous
    // model or navigation, and binding twice does not double the connections.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    model_ = model;
    column_ = column;
    navigation_ = navigation;
    auto refresh = [this] { emit refreshNeeded(); };
    if (model) {
        connections_.push_back(connect(model, &QAbstractItemModel::dataChanged, this, refresh));
        connections_.push_back(connect(model, &QAbstractItemModel::modelReset, this, refresh));
        connections_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, refresh));
        connections_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, refresh));
        connections_.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, refresh));
        // model_ and navigation_ are QPointers, so once either object is gone currentIndex yields
        // an invalid index and the refresh shows empty text.
        connections_.push_back(connect(model, &QObject::destroyed, this, refresh));
    }
    if (navigation) {
        connections_.push_back(connect(navigation, &RecordNavigation::changed, this, refresh));
        connections_.push_back(connect(navigation, &QObject::destroyed, this, refresh));
    }
    // Refreshes at once so the field shows the new binding's value without waiting for a signal.
    emit refreshNeeded();
}

QModelIndex FieldLink::currentIndex() const {
    if (!model_ || !navigation_ || !navigation_->isActive() || column_ < 0)
        return {};
    // Record numbers start at 1: recNo 3 reads model row 2.
    return model_->index(navigation_->recNo() - 1, column_);
}

QString FieldLink::displayText() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

bool FieldLink::isWritable() const {
    const QModelIndex index = currentIndex();
    // write returns false here without touching the navigation or the model.
    return index.isValid() && (index.flags() & Qt::ItemIsEditable) && navigation_->canModify();
}

bool FieldLink::write(const QString& text) {
    if (!isWritable())
        return false;
    bool written = false;
    // Only a browsing navigation is switched to edit, so an edit or insert already under way is
    // kept. The index is read again after edit(), and setData is skipped when it is no longer
    // valid; written is set only by a setData that ran.
    runGuarded([&] {
        if (navigation_->state() == RecordNavigation::State::Browse)
            navigation_->edit();
        const QModelIndex index = currentIndex();
        if (index.isValid())
            written = model_->setData(index, text, Qt::EditRole);
    });
    return written;
}

namespace {
// Changes only the Base role on a copy of the palette and reassigns it; other roles keep their
// values.
void setBase(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}
} // namespace

DataMemo::DataMemo(QWidget* parent) : QPlainTextEdit(parent), link_(new FieldLink(this)) {
    connect(link_, &FieldLink::refreshNeeded, this, &DataMemo::refresh);
}

void DataMemo::bind(QAbstractItemModel* model, int column, RecordNavigation* navigation) {
    link_->bind(model, column, navigation);
}

void DataMemo::setBackgroundColor(const QColor& color) {
    setBase(this, color);
}

QColor DataMemo::backgroundColor() const {
    return palette().color(QPalette::Base);
}

void DataMemo::refresh() {
    shown_ = link_->displayText();
    // Setting only on a difference keeps an unchanged value from resetting the text and its
    // cursor.
    if (toPlainText() != shown_)
        setPlainText(shown_);
}

void DataMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void DataMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // The memo has no editingFinished signal, so losing focus is what commits it.
    commit();
}

void DataMemo::commit() {
    // shown_ moves to the typed text only when the write went through, so a refused write is tried
    // again on the next commit while the text still differs.
    if (!isReadOnly() && toPlainText() != shown_ && link_->write(toPlainText()))
        shown_ = toPlainText();
}

DataEdit::DataEdit(QWidget* parent) : QLineEdit(parent), link_(new FieldLink(this)) {
    connect(link_, &FieldLink::refreshNeeded, this, &DataEdit::refresh);
    connect(this, &QLineEdit::editingFinished, this, &DataEdit::commit);
}

void DataEdit::bind(QAbstractItemModel* model, int column, RecordNavigation* navigation) {
    link_->bind(model, column, navigation);
}

void DataEdit::setBackgroundColor(const QColor& color) {
    setBase(this, color);
}

QColor DataEdit::backgroundColor() const {
    return palette().color(QPalette::Base);
}

void DataEdit::refresh() {
    shown_ = link_->displayText();
    if (text() != shown_)
        setText(shown_);
}

void DataEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void DataEdit::commit() {
    if (!isReadOnly() && text() != shown_ && link_->write(text()))
        shown_ = text();
}

void commitFocusedDataField() {
    // Only the widget holding keyboard focus is committed; other fields keep unsaved text until
    // they commit themselves.
    QWidget* focus = QApplication::focusWidget();
    if (auto* memo = qobject_cast<DataMemo*>(focus))
        memo->commit();
    else if (auto* edit = qobject_cast<DataEdit*>(focus))
        edit->commit();
}

} // namespace zeq
