#pragma once
// A window that the main window opens non-modally. Closing it unloads it
// (it is deleted) and announces that, so the main window can take input again.

#include <QWidget>

namespace anshou {

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChildWindow(QWidget* parent = nullptr);

signals:
    // Emitted once, when the window closes.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool unloaded_ = false;
};

}  // namespace anshou
