#pragma once
// While a run is under way the window's caption says so and the cursor
// waits; both return to normal when the run ends, however it ends.

#include <QString>

class QWidget;

namespace anshou {

class BusyCaption {
public:
    BusyCaption(QWidget* window, const QString& runningCaption);
    ~BusyCaption();
    BusyCaption(const BusyCaption&) = delete;
    BusyCaption& operator=(const BusyCaption&) = delete;

private:
    QWidget* window_;
    QString normalCaption_;
};

}  // namespace anshou
