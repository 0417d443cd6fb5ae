// SPDX-License-Identifier: MIT
#include "ui/run/busy_caption.hpp"

#include <QApplication>
#include <QCursor>

namespace anshou {

// The initialisers read the old title before the body replaces it.
BusyCaption::BusyCaption(QWidget* window, const QString& runningCaption)
    : window_(window), normalCaption_(window->windowTitle()) {
    window_->setWindowTitle(runningCaption);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCaption::~BusyCaption() {
    // Qt stacks override cursors, so this undoes the constructor's single push.
    QApplication::restoreOverrideCursor();
    if (window_) window_->setWindowTitle(normalCaption_);
}

}  // namespace anshou
