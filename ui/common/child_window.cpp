#include "child_window.hpp"

#include <QCloseEvent>

namespace anshou {

ChildWindow::ChildWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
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
