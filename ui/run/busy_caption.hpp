// SPDX-License-Identifier: MIT
#pragma once
// While a run is under way the window's caption says so and the cursor
// waits; both return to normal when the run ends, however it ends.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace anshou {

class BusyCaption {
public:
    BusyCaption(QWidget* window, const QString& runningCaption);
    ~BusyCaption();
    BusyCaption(const BusyCaption&) = delete;
    BusyCaption& operator=(const BusyCaption&) = delete;

private:
    QPointer<QWidget> window_;  // may go first when the program quits mid-run
    QString normalCaption_;
};

}  // namespace anshou
