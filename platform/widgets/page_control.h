#pragma once
// A page control: a strip of tabs on the left (multi-line captions) beside a stack of pages.
// Tabs can be hidden one by one, or the whole strip at once, while every page stays selectable by
// setActivePageIndex(). Hiding the active page's tab does not move to another page, and
// pageChanged(index) is emitted only when the active page really changes (by a tab click or by
// setActivePageIndex).
#include <QWidget>

class QButtonGroup;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zeq {

class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // Appends a page (a new empty QWidget when page is null) and returns its index. The name
    // becomes the page's objectName.
    int addPage(const QString& name, const QString& caption, QWidget* page = nullptr);
    int count() const;
    QWidget* page(int index) const;
    int indexOf(const QString& name) const;
    // The caption as given, and the tab's text as shown ("\n" line breaks).
    QString tabCaption(int index) const;
    QString tabText(int index) const;
    QToolButton* tabButton(int index) const;

    void setTabVisible(int index, bool visible);
    bool isTabVisible(int index) const;
    // Shows or hides the whole tab strip (pages then change only by commands).
    void setTabsVisible(bool visible);
    bool tabsVisible() const;

    // -1 only while there is no page.
    int activePageIndex() const { return active_; }
    QWidget* activePage() const;
    // Indices outside 0 .. count()-1 are ignored. Works on pages whose tab is hidden.
    void setActivePageIndex(int index);

    // Clicks a tab as the user would; nothing happens when the tab or the strip is hidden.
    bool clickTab(int index);

signals:
    void pageChanged(int index);

private:
    void syncTabs();

    QWidget* strip_;
    QVBoxLayout* stripLayout_;
    QButtonGroup* tabs_;
    QStackedWidget* stack_;
    QStringList captions_;
    int active_ = -1;
};

} // namespace zeq
