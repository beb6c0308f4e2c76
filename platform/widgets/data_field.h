#pragma once
// Data-bound fields: a memo and a one-line edit that show one model column of the current record
// of a RecordNavigation (model row recNo() - 1) and follow it as the record, the model or the
// navigation change. Both show the model's display text. When the field is not read-only, the
// model's cell is editable and the navigation can modify, a changed text is written back when
// editing finishes (Enter or leaving the field): the navigation is put into edit state first when
// it browses, then the text goes to the model's edit role; posting is left to the navigation
// (its navigator, or moving on). Errors while writing are reported (runGuarded).
#include "platform/widgets/record_navigation.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPointer>

class QAbstractItemModel;

namespace zeq {

// The binding both fields use.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);

    void bind(QAbstractItemModel* model, int column, RecordNavigation* navigation);
    QAbstractItemModel* model() const { return model_; }
    int column() const { return column_; }
    RecordNavigation* navigation() const { return navigation_; }

    // The current record's cell, invalid without one.
    QModelIndex currentIndex() const;
    QString displayText() const;
    bool isWritable() const;
    // Writes text to the current cell (see above); returns false when nothing was written.
    bool write(const QString& text);

signals:
    // The shown value may have changed.
    void refreshNeeded();

private:
    QPointer<QAbstractItemModel> model_;
    QPointer<RecordNavigation> navigation_;
    int column_ = -1;
    std::vector<QMetaObject::Connection> connections_;
};

class DataMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DataMemo(QWidget* parent = nullptr);

    void bind(QAbstractItemModel* model, int column, RecordNavigation* navigation);
    FieldLink* link() const { return link_; }

    // The background (palette role Base).
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

    // Re-reads the value from the model.
    void refresh();
    // Writes a changed text back now, as leaving the field does.
    void commit();

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    FieldLink* link_;
    QString shown_;
};

class DataEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DataEdit(QWidget* parent = nullptr);

    void bind(QAbstractItemModel* model, int column, RecordNavigation* navigation);
    FieldLink* link() const { return link_; }

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

    void refresh();
    // Writes a changed text back now, as Enter or leaving the field does.
    void commit();

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FieldLink* link_;
    QString shown_;
};

// Commits the data-bound field that has the keyboard focus, if any. Buttons that take no focus
// (a navigator's) call it before they act, so that text being typed is not lost.
void commitFocusedDataField();

} // namespace zeq
