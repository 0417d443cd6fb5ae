// SPDX-License-Identifier: MIT
#pragma once
// The comparison window "照合": two files chosen one under the other, and the
// positions where their bytes differ listed below.

#include "ui/widgets/child_window.hpp"

class QLabel;
class QListWidget;
class QPushButton;

namespace anshou {

class DialogService;

class CompareWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit CompareWindow(DialogService& dialogs, QWidget* parent = nullptr);

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // Lets the comparison start once both files are chosen.
    void jyouken();
    // Shows the chosen file in label; a cancelled choice changes nothing.
    void chooseInto(QLabel* label, const QString& title);
    // Takes path as the file of label's side (an empty path changes nothing).
    void takeFile(QLabel* label, const QString& path);
    // Drops and screen-reader names (compare_window_desktop.cpp).
    void setUpDesktopIntegration();

    DialogService& dialogs_;
    QLabel* Label1;
    QPushButton* Command1;
    QLabel* Label2;
    QPushButton* Command2;
    QListWidget* List1;
    QPushButton* Command3;
};

}  // namespace anshou
