// SPDX-License-Identifier: MIT
#include "ui/desktop/enter_presses_buttons.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace anshou {

namespace {

class EnterPressesButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // The filter sees the events of every object in the application, so anything but a
        // focused, enabled button passes through untouched.
        if (!button || !button->hasFocus() || !button->isEnabled()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // The keypad's Enter carries KeypadModifier, which is masked out here; with Ctrl, Shift or
        // Alt held the key goes on to the button.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Held down, the key presses once, as Space does.
        if (!key->isAutoRepeat()) button->click();
        // Repeats are swallowed too, though they do not click.
        return true;
    }
};

}  // namespace

// The application owns the filter as its parent, so both live equally long.
void installEnterPressesButtons(QApplication& app) { app.installEventFilter(new EnterPressesButtons(&app)); }

}  // namespace anshou
