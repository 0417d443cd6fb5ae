#include "busy_caption.hpp"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace anshou {

BusyCaption::BusyCaption(QWidget* window, const QString& runningCaption)
    : window_(window), normalCaption_(window->windowTitle()) {
    window_->setWindowTitle(runningCaption);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Paint the new caption before the long run blocks the event loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyCaption::~BusyCaption() {
    QApplication::restoreOverrideCursor();
    window_->setWindowTitle(normalCaption_);
}

}  // namespace anshou
