// SPDX-License-Identifier: MIT
#pragma once
// The restoration window "復元": a question file's questions one at a time,
// one confirmed answer each, then the restoration of the encoded file with
// the key of those answers.

#include "core/cipher/answer_key.hpp"
#include "ui/widgets/child_window.hpp"
#include "ui/restore_window/restore_questions.hpp"
#include "core/files/restore_plan.hpp"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace anshou {

class DialogService;

class RestoreWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit RestoreWindow(DialogService& dialogs, QWidget* parent = nullptr);

    static QString normalCaption();   // "復元"
    static QString runningCaption();  // while restoring

    // Loads the question file at chosen as a choice made with
    // "問題ファイル読込" does, with the same rules and messages (nothing
    // while another command is under way).
    void loadQuestionFile(const QString& chosen);
    // The same inside a command already under way (a drop's, the start-up file's).
    void readQuestionFile(const QString& chosen);

private:
    // The restoration's steps, each called once the one before has gone
    // through: the plan (off this thread), the questions, the run.
    void planRestoration(std::optional<AnswerKey> key);
    void askBeforeRestoring(std::shared_ptr<const RestorePlan> plan);
    // Back to the first question, every answer kept, for the user to look over.
    void reviewAnswers();
    void restore(std::shared_ptr<const RestorePlan> plan, RestoreChoice choice);
    void Form_Load();
    // Drops and screen-reader names (restore_window_desktop.cpp).
    void setUpDesktopIntegration();
    // Shows which question file is held, where no caption changes.
    void showQuestionFilePath();
    // Shows the notes under the answer box that fit the walk's state and
    // what is typed (restore_window_desktop.cpp).
    std::function<void()> showAnswerNotes = [] {};
    // Gives the answer box what Label1 shows, for screen readers.
    void describeAnswerBox();
    void Command1_Click();  // load a question file
    void Command2_Click();  // confirm the answer
    void Command4_Click();  // back to the previous question
    void Command3_Click();  // restore

    // After a load: names the files an interrupted encoding left beside the pair.
    void warnOfInterruptedEncoding(const std::vector<std::filesystem::path>& left);
    // Starts the walk over the questions read; a file without any ends the
    // walk that was open and says so.
    void main_r(std::vector<std::u16string> questions);
    // Shows the question at CurrentIndex with its held answer.
    void syutudai();

    DialogService& dialogs_;

    // The walk: the questions of the file read last, empty when it held none;
    // CurrentIndex equals their count in the finished state.
    QString QuestionFilePath;
    std::vector<std::u16string> Questions;
    std::vector<std::u16string> Answers;
    std::size_t CurrentIndex = 0;

    QPushButton* Command1;
    QLabel* Label2;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command4;
    QPushButton* Command2;
    QPushButton* Command3;
};

}  // namespace anshou
