#pragma once
// Docking a window into a host control of another window (a tab sheet, a panel): the question
// window and the test window are created once and docked again whenever they are shown.
#include <QWidget>

namespace zeq {

// Makes host the form's parent, filling its client area without a border (the host gets a
// margin-less layout when it has none; docking into the same host twice adds nothing), takes over a
// panel's (QFrame's) background colour, and lets the form draw its parent's background. The form
// stays hidden until it is shown.
void dockSubform(QWidget* form, QWidget* host);

} // namespace zeq
