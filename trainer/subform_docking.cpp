/*
 * Makes the form a plain child of host and adds it to host's layout, first creating a vertical
 * layout without margins or spacing when host has none.
 */
#include "trainer/subform_docking.h"

#include <QFrame>
#include <QLayout>
#include <QVBoxLayout>

namespace zeq {

void dockSubform(QWidget* form, QWidget* host) {
    if (!form || !host)
        return;
    // setParent with Qt::Widget also resets the window flags. When host is already the parent,
    // only the flags are reset, which turns a form that had been made a window back into a child.
    if (form->parentWidget() != host)
        form->setParent(host, Qt::Widget);
    else
        form->setWindowFlags(Qt::Widget);
    if (auto* panel = qobject_cast<QFrame*>(host)) {
        QPalette p = form->palette();
        p.setColor(QPalette::Window, panel->palette().color(QPalette::Window));
        form->setPalette(p);
    }
    QLayout* layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    if (layout->indexOf(form) < 0)
        layout->addWidget(form);
    form->move(0, 0);
    form->setAutoFillBackground(false);
    form->update();
}

} // namespace zeq
