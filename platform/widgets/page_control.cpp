/*
 * A vertical strip of checkable QToolButtons beside a QStackedWidget. Each tab is registered in
 * the button group with its page's stack index as id, so a clicked id is the page index. active_
 * records the active page. Because the group is not exclusive, syncTabs re-derives each tab's
 * checked state from active_ after every change.
 */
#include "platform/widgets/page_control.h"

#include "platform/widgets/display_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zeq {

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), strip_(new QWidget(this)), stripLayout_(new QVBoxLayout(strip_)),
      tabs_(new QButtonGroup(this)), stack_(new QStackedWidget(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    stripLayout_->setContentsMargins(0, 0, 0, 0);
    stripLayout_->setSpacing(1);
    // The trailing stretch keeps the tabs packed at the top; new tabs are inserted before it.
    stripLayout_->addStretch(1);
    layout->addWidget(strip_);
    layout->addWidget(stack_, 1);
    // Exclusivity is kept by syncTabs(), so that no tab is checked while a page whose tab is
    // hidden is active.
    tabs_->setExclusive(false);
    connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) {
        setActivePageIndex(id);
        // In a non-exclusive group, clicking the active tab toggles it off; setActivePageIndex
        // returns early and syncTabs checks it again.
        syncTabs();
    });
}

int PageControl::addPage(const QString& name, const QString& caption, QWidget* page) {
    if (!page)
        page = new QWidget;
    page->setObjectName(name);
    const int index = stack_->addWidget(page);
    auto* tab = new QToolButton(strip_);
    tab->setCheckable(true);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tab->setText(displayText(caption));
    // count() - 1 is the stretch's position, so the tab goes just above it.
    stripLayout_->insertWidget(stripLayout_->count() - 1, tab);
    // Pages are only appended, so button ids and stack indices stay aligned.
    tabs_->addButton(tab, index);
    captions_ << caption;
    // The first page becomes active without pageChanged being emitted.
    if (active_ < 0) {
        active_ = index;
        stack_->setCurrentIndex(index);
    }
    syncTabs();
    return index;
}

int PageControl::count() const {
    return stack_->count();
}

QWidget* PageControl::page(int index) const {
    return stack_->widget(index);
}

int PageControl::indexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (page(i)->objectName() == name)
            return i;
    return -1;
}

QString PageControl::tabCaption(int index) const {
    return captions_.value(index);
}

QString PageControl::tabText(int index) const {
    QToolButton* tab = tabButton(index);
    return tab ? tab->text() : QString();
}

QToolButton* PageControl::tabButton(int index) const {
    return qobject_cast<QToolButton*>(tabs_->button(index));
}

void PageControl::setTabVisible(int index, bool visible) {
    if (QToolButton* tab = tabButton(index))
        tab->setVisible(visible);
}

bool PageControl::isTabVisible(int index) const {
    QToolButton* tab = tabButton(index);
    // isHidden reports the tab's own flag, so a tab still counts as visible while the whole strip
    // is hidden.
    return tab && !tab->isHidden();
}

void PageControl::setTabsVisible(bool visible) {
    strip_->setVisible(visible);
}

bool PageControl::tabsVisible() const {
    return !strip_->isHidden();
}

QWidget* PageControl::activePage() const {
    return active_ < 0 ? nullptr : page(active_);
}

void PageControl::setActivePageIndex(int index) {
    // An index out of range or already active only re-syncs the check marks and emits nothing.
    if (index < 0 || index >= count() || index == active_) {
        syncTabs();
        return;
    }
    active_ = index;
    stack_->setCurrentIndex(index);
    syncTabs();
    emit pageChanged(index);
}

bool PageControl::clickTab(int index) {
    QToolButton* tab = tabButton(index);
    // A missing, hidden or disabled tab, or a hidden strip, returns false. Otherwise click() goes
    // through idClicked like a user's click.
    if (!tab || tab->isHidden() || strip_->isHidden() || !tab->isEnabled())
        return false;
    tab->click();
    return true;
}

void PageControl::syncTabs() {
    for (int i = 0; i < count(); ++i)
        if (QToolButton* tab = tabButton(i))
            tab->setChecked(i == active_);
}

} // namespace zeq
