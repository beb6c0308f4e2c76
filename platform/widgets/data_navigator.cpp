/*
 * Builds a row of tool buttons, one per kFaces entry in table order, over a RecordNavigation, plus
 * an information label. Each click goes to act, which flushes the focused data field and calls the
 * matching navigation operation under runGuarded, then re-reads the state. updateState derives
 * every button's enabled state and the label text from the navigation's activity, state, record
 * number and count; it runs on the navigation's changed signal and after the setters. The saved
 * bookmark lives only in the navigator and is cleared when the navigation is replaced.
 */
#include "platform/widgets/data_navigator.h"

#include "platform/widgets/data_field.h"
#include "platform/widgets/widget_guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace zeq {

namespace {
// Pairs a button kind with its glyph and tooltip; kFaces also fixes the left-to-right order.
struct ButtonFace {
    DataNavigator::Button button;
    const char* glyph;
    const char* tip;
};
const ButtonFace kFaces[] = {
    {DataNavigator::First, "|◀", "prvý záznam"},
    {DataNavigator::PriorPage, "◀◀", "predchádzajúca strana"},
    {DataNavigator::Prior, "◀", "predchádzajúci záznam"},
    {DataNavigator::Next, "▶", "nasledujúci záznam"},
    {DataNavigator::NextPage, "▶▶", "nasledujúca strana"},
    {DataNavigator::Last, "▶|", "posledný záznam"},
    {DataNavigator::Delete, "−", "zmazať záznam"},
    {DataNavigator::Edit, "✎", "upraviť záznam"},
    {DataNavigator::Post, "✓", "uložiť zmeny"},
    {DataNavigator::Cancel, "✗", "zrušiť zmeny"},
    {DataNavigator::Refresh, "⟳", "obnoviť údaje"},
    {DataNavigator::SaveBookmark, "☆", "uložiť záložku"},
    {DataNavigator::GotoBookmark, "★", "prejsť na záložku"},
    {DataNavigator::Filter, "▽", "filter"},
};
} // namespace

DataNavigator::DataNavigator(QWidget* parent)
    : QWidget(parent), info_(new QLabel(this)), format_(QStringLiteral("[RecordIndex] / [RecordCount]")) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Every button kind gets a widget, shown or not, so button() finds each one and setButtons
    // only toggles visibility.
    for (const ButtonFace& f : kFaces) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(f.glyph));
        b->setToolTip(QString::fromUtf8(f.tip));
        b->setAutoRaise(true);
        layout->addWidget(b);
        buttons_.emplace_back(f.button, b);
        // The kind is captured by value, so each click handler calls act with its own button.
        const Button which = f.button;
        connect(b, &QToolButton::clicked, this, [this, which] { act(which); });
    }
    info_->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(info_);
    layout->addStretch(1);
    // The default confirmation uses the application's display name as the title;
    // setDeleteConfirmation replaces it.
    confirmDelete_ = [this] {
        return QMessageBox::question(this, QApplication::applicationDisplayName(),
                                     QStringLiteral("zmazať záznam?")) == QMessageBox::Yes;
    };
    // Starts with the move buttons, Edit, Post, Cancel and Refresh shown; this also runs
    // updateState once.
    setButtons(kMoveButtons | Edit | Post | Cancel | Refresh);
}

void DataNavigator::setNavigation(RecordNavigation* navigation) {
    // Disconnecting first keeps a replaced navigation from updating this navigator; the bookmark
    // is dropped because it came from the old source.
    disconnect(changedConnection_);
    navigation_ = navigation;
    bookmark_ = QVariant();
    if (navigation)
        changedConnection_ =
            connect(navigation, &RecordNavigation::changed, this, &DataNavigator::updateState);
    updateState();
}

void DataNavigator::setButtons(Buttons buttons) {
    shown_ = buttons;
    for (auto& [which, b] : buttons_)
        b->setVisible(shown_.testFlag(which));
    updateState();
}

QToolButton* DataNavigator::button(Button b) const {
    for (const auto& [which, button] : buttons_)
        if (which == b)
            return button;
    return nullptr;
}

bool DataNavigator::isButtonVisible(Button b) const {
    return shown_.testFlag(b);
}

bool DataNavigator::isButtonEnabled(Button b) const {
    return button(b)->isEnabled();
}

void DataNavigator::setPageSize(int rows) {
    // Values below 1 become 1, so the page buttons always pass at least one record to moveBy.
    pageSize_ = qMax(1, rows);
}

void DataNavigator::setInfoFormat(const QString& format) {
    format_ = format;
    updateState();
}

QString DataNavigator::infoText() const {
    // Example: format "[RecordIndex] / [RecordCount]" at recNo 3 of 12 reads "3 / 12"; every
    // occurrence of each placeholder is replaced.
    if (!navigation_ || !navigation_->isActive())
        return {};
    QString text = format_;
    text.replace(QLatin1String("[RecordIndex]"), QString::number(navigation_->recNo()));
    text.replace(QLatin1String("[RecordCount]"), QString::number(navigation_->recordCount()));
    return text;
}

void DataNavigator::updateState() {
    RecordNavigation* n = navigation_;
    const bool active = n && n->isActive();
    const bool browse = active && n->state() == RecordNavigation::State::Browse;
    const bool editing = active && n->isEditing();
    // An inactive source counts as recNo 0 and count 0. Example: recNo 1 of 5 enables only the
    // forward buttons, recNo 5 of 5 only the backward ones, count 0 neither.
    const int recNo = active ? n->recNo() : 0;
    const int count = active ? n->recordCount() : 0;
    const bool canBack = active && recNo > 1;
    const bool canForward = active && recNo >= 1 && recNo < count;
    // A current record with no pending edit or insert, which Edit and Delete require.
    const bool current = browse && recNo >= 1;
    for (auto& [which, b] : buttons_) {
        bool enabled = false;
        switch (which) {
        case First:
        case PriorPage:
        case Prior:
            enabled = canBack;
            break;
        case Next:
        case NextPage:
        case Last:
            enabled = canForward;
            break;
        case Edit:
            enabled = current && n->canModify();
            break;
        case Delete:
            enabled = current && n->canModify() && n->canRemove();
            break;
        case Post:
        case Cancel:
            enabled = editing;
            break;
        case Refresh:
            enabled = browse;
            break;
        case SaveBookmark:
            enabled = active && recNo >= 1;
            break;
        case GotoBookmark:
            enabled = active && bookmark_.isValid();
            break;
        case Filter:
            // Filter has no navigation action, so it stays enabled even without a source.
            enabled = true;
            break;
        }
        b->setEnabled(enabled);
    }
    // An empty format hides the label rather than leaving a blank gap.
    info_->setVisible(!format_.isEmpty());
    info_->setText(infoText());
}

bool DataNavigator::press(Button b) {
    // State is re-read first so the check uses current enablement rather than a stale one; click()
    // then emits clicked, which runs act.
    updateState();
    QToolButton* button = this->button(b);
    if (!button || button->isHidden() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void DataNavigator::act(Button b) {
    RecordNavigation* n = navigation_;
    // Filter is handled before the source check, so it works without a navigation.
    if (b == Filter) {
        emit filterClicked();
        emit buttonPressed(b);
        return;
    }
    if (!n)
        return;
    runGuarded([&] {
        // The buttons take no focus: a field still being typed into writes its text first.
        if (b != Cancel)
            commitFocusedDataField();
        switch (b) {
        case First:
            n->first();
            break;
        case PriorPage:
            n->moveBy(-pageSize_);
            break;
        case Prior:
            n->prior();
            break;
        case Next:
            n->next();
            break;
        case NextPage:
            n->moveBy(pageSize_);
            break;
        case Last:
            n->last();
            break;
        case Delete:
            // With no confirmation function the record is removed without asking.
            if (!confirmDelete_ || confirmDelete_())
                n->remove();
            break;
        case Edit:
            n->edit();
            break;
        case Post:
            n->post();
            break;
        case Cancel:
            n->cancel();
            break;
        case Refresh:
            n->refresh();
            break;
        case SaveBookmark:
            // The bookmark is kept here and handed back unchanged by GotoBookmark.
            bookmark_ = n->bookmark();
            break;
        case GotoBookmark:
            n->gotoBookmark(bookmark_);
            break;
        case Filter:
            break;
        }
    });
    // Runs whether or not the action failed, so the buttons match whatever state the source ended
    // in before buttonPressed is emitted.
    updateState();
    emit buttonPressed(b);
}

} // namespace zeq
