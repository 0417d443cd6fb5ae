// SPDX-License-Identifier: MIT
#include "ui/widgets/child_window.hpp"

#include <QCloseEvent>
#include <QWindow>

#include "ui/desktop/window_roles.hpp"

namespace anshou {

ChildWindow::ChildWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    registerWindowRoles();
    setAttribute(Qt::WA_DeleteOnClose);
}

void ChildWindow::showOver(QWidget& owner) {
    // X11 window managers read WM_TRANSIENT_FOR, which Qt writes for dialog
    // windows only; a dialog without a parent widget is not disabled with owner.
    setWindowFlag(Qt::Dialog);
    // The native windows must exist before the link between them is made.
    owner.window()->winId();
    winId();
    windowHandle()->setTransientParent(owner.window()->windowHandle());
    show();
}

void ChildWindow::closeEvent(QCloseEvent* event) {
    // Closing is never refused; one asked for during a run waits for its
    // end (runFileOperation holds it back and closes the window after).
    event->accept();
    if (!unloaded_) {
        unloaded_ = true;
        emit unloaded();
    }
}

}  // namespace anshou
