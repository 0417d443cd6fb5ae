// SPDX-License-Identifier: MIT
#pragma once
// Runs a test's body on a modal dialog once the user could see it: polled
// from the event loop that the dialog's exec() runs.

#include <QApplication>
#include <QTimer>
#include <functional>

namespace anshou::testing {

template <typename T>
void whenShown(std::function<void(T*)> body) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, body] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        body(dialog);
    });
    poll->start(10);
}

}  // namespace anshou::testing
