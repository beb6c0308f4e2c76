#pragma once
// A data navigator: a row of buttons over a RecordNavigation (first, prior page, prior, next,
// next page, last, delete, edit, post, cancel, refresh, save bookmark, go to bookmark, filter) and
// an information panel whose text comes from a format such as "[RecordIndex] / [RecordCount]".
// Buttons follow the source: moving backwards needs a record before the current one, forwards one
// after it; edit and delete need a modifiable source in browse state with a current record; post
// and cancel an edit or insert state; refresh an active source not being edited.
#include "platform/widgets/record_navigation.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace zeq {

class DataNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        PriorPage = 0x2,
        Prior = 0x4,
        Next = 0x8,
        NextPage = 0x10,
        Last = 0x20,
        Delete = 0x40,
        Edit = 0x80,
        Post = 0x100,
        Cancel = 0x200,
        Refresh = 0x400,
        SaveBookmark = 0x800,
        GotoBookmark = 0x1000,
        Filter = 0x2000,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    static constexpr Buttons kMoveButtons = Buttons(First | PriorPage | Prior | Next | NextPage | Last);

    explicit DataNavigator(QWidget* parent = nullptr);

    void setNavigation(RecordNavigation* navigation);
    RecordNavigation* navigation() const { return navigation_; }

    // Which buttons are shown (all but Delete, the bookmarks and Filter at start).
    void setButtons(Buttons buttons);
    Buttons buttons() const { return shown_; }
    bool isButtonVisible(Button b) const;
    bool isButtonEnabled(Button b) const;
    QToolButton* button(Button b) const;

    // Records moved by the page buttons (10 at start).
    void setPageSize(int rows);
    int pageSize() const { return pageSize_; }

    // "[RecordIndex]" and "[RecordCount]" are replaced; other text stays. Empty: no panel.
    void setInfoFormat(const QString& format);
    QString infoFormat() const { return format_; }
    // The panel's text: the format filled in, or empty while the source is inactive.
    QString infoText() const;

    // Asked before Delete removes the current record; the default asks "zmazať záznam?".
    void setDeleteConfirmation(std::function<bool()> confirm) { confirmDelete_ = std::move(confirm); }

    // Presses a button as the user would: nothing happens when it is hidden or disabled. Errors of
    // the source are reported (runGuarded). Returns whether the press went through.
    bool press(Button b);

    // Re-reads the source's state (also done on its changed() signal).
    void updateState();

signals:
    // The filter button has no action of its own; the owner (a grid) decides.
    void filterClicked();
    // After a button's action ran (also when it failed).
    void buttonPressed(zeq::DataNavigator::Button b);

private:
    void act(Button b);

    QPointer<RecordNavigation> navigation_;
    QMetaObject::Connection changedConnection_;
    std::vector<std::pair<Button, QToolButton*>> buttons_;
    QLabel* info_;
    Buttons shown_;
    int pageSize_ = 10;
    QString format_;
    QVariant bookmark_;
    std::function<bool()> confirmDelete_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataNavigator::Buttons)

} // namespace zeq
