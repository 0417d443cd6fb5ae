// SPDX-License-Identifier: MIT
#pragma once
// Records every caption a window shows, in order.

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace anshou::testing {

class CaptionRecorder final : public QObject {
public:
    explicit CaptionRecorder(QWidget* window) : window_(window) { window->installEventFilter(this); }
    QStringList captions;

protected:
    // Qt sends this event after the title has changed, so windowTitle() already returns the new
    // caption.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowTitleChange)
            captions << window_->windowTitle();
        // False passes the event on, so the window handles it as it would without a recorder.
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace anshou::testing
