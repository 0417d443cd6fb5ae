// SPDX-License-Identifier: MIT
#pragma once
// A window that the main window opens non-modally. Closing it unloads it
// (it is deleted) and announces that, so the main window can take input again.

#include <QWidget>

namespace anshou {

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChildWindow(QWidget* parent = nullptr);

    // Shows the window as one that belongs to owner: the window manager keeps
    // it above owner and places it over owner. It stays a top-level window of
    // its own, so disabling owner leaves it enabled.
    void showOver(QWidget& owner);

signals:
    // Emitted once, when the window closes.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool unloaded_ = false;
};

}  // namespace anshou
