// SPDX-License-Identifier: MIT
#pragma once
// The main window "暗証問題": the file to encode, the question list, the
// encoding run, and the commands that open the other windows.

#include "core/files/question_file.hpp"
#include "ui/widgets/child_window.hpp"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace anshou {

class DialogService;

// Makes the window that a button of the main window opens.
using ChildWindowFactory = std::function<ChildWindow*()>;

struct ChildWindowFactories {
    ChildWindowFactory restore;  // "ファイルの復元"
    ChildWindowFactory compare;  // "ファイルの照合"
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(DialogService& dialogs, ChildWindowFactories children, QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString normalCaption();   // "暗証問題"
    static QString runningCaption();  // while encoding

    // The restore or compare window while it is shown, else null.
    ChildWindow* openChild() const { return child_; }

    // One list line: question, LF, answer.
    static QString entryLine(const QString& question, const QString& answer);

    // Takes path as the file to encode, as a choice made with "読込" does
    // (nothing while another command is under way).
    void takeChosenFile(const QString& path);
    // Opens the restore window as "ファイルの復元" does; null when another
    // window is open.
    ChildWindow* openRestoreWindow();
    // The same two inside a command already under way (a drop's, the start-up file's).
    void takeFile(const QString& path);
    ChildWindow* openRestoreWindowInCommand();
    // The session ends (SIGTERM, the session manager): a run stops where it
    // may, then the windows close and the program ends.
    void quitWhenRunsEnd();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Drops and screen-reader names (main_window_desktop.cpp).
    void setUpDesktopIntegration();
    void chooseFile();   // Command1
    void addEntry();     // Command2
    void deleteEntry();  // Command3
    void encode();       // Command4
    // Asks before encoding characters that the question file and the key
    // cannot hold; true to go on.
    bool acceptUnrepresentableCharacters(const std::vector<QuestionEntry>& entries);
    void openChildWindow(const ChildWindowFactory& factory);  // Command5, Command6
    void obliterate();                                        // Command7

    DialogService& dialogs_;
    ChildWindowFactories factories_;
    QPointer<ChildWindow> child_;

    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command4 = nullptr;
};

}  // namespace anshou
