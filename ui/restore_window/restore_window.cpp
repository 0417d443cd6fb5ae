// SPDX-License-Identifier: MIT
#include "ui/restore_window/restore_window.hpp"
#include "ui/restore_window/installed_manual.hpp"

#include "core/cipher/answer_key.hpp"
#include "ui/dialogs/dialog_service.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "ui/run/command_gate.hpp"
#include "ui/run/file_operation.hpp"
#include "ui/layout/japanese_fonts.hpp"
#include "ui/adapters/mime_type_oracle.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "core/files/restore_plan.hpp"
#include "ui/widgets/single_line_edit.hpp"
#include "ui/layout/twips.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <memory>
#include <new>

namespace anshou {

namespace {

QPushButton* makeButton(QWidget* window, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, window);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, Enter presses an auto-default button. With this off, Enter stays with the
    // answer box, whose returnPressed handler confirms the answer.
    button->setAutoDefault(false);
    return button;
}

QLabel* makeLabel(QWidget* window, const char* name) {
    auto* label = new QLabel(window);
    label->setObjectName(QString::fromLatin1(name));
    // Questions come from a file and are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The switch has no default, so a compiler can warn about an enumerator without a text; the empty
// string after it serves any other value.
QString refusalText(RestoreRefusal refusal, const RestorePaths& paths) {
    switch (refusal) {
        case RestoreRefusal::NoAnswers:
            return QStringLiteral("解答がすべて空のため、復元できません。");
        case RestoreRefusal::TargetIsQuestionFile:
            return QStringLiteral("復元先が問題ファイル「") + pathToQString(paths.questionFile) +
                   QStringLiteral("」自身になるため、復元できません。") + u'\n' +
                   QStringLiteral("問題ファイルの名前は .mon で終わる必要があります。");
        case RestoreRefusal::NoEncodedFile:
            return QStringLiteral("暗証化ファイル「") + pathToQString(paths.encoded) +
                   QStringLiteral("」が見つからないため、復元できません。");
    }
    return QString();
}

// The desktop's file types, read once and shared by every restoration (the
// oracle is safe to use from the threads the checks run on).
const FileTypeOracle& fileTypes() {
    // Built on first use, which comes from the worker thread in planRestoration; C++ makes the
    // initialisation of a local static thread-safe.
    static const MimeTypeOracle oracle;
    return oracle;
}

}  // namespace

RestoreWindow::RestoreWindow(DialogService& dialogs, QWidget* parent)
    : ChildWindow(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Rev"));
    setWindowTitle(normalCaption());
    setFont(japaneseGothic(9));
    // A twip is 1/1440 inch, so this is about 4.1 by 2.2 inches. The placements below use the same
    // unit, and the fixed size keeps them valid.
    setFixedSize(twipsSize(this, 5895, 3105));

    Command1 = makeButton(this, "Command1", QStringLiteral("問題ファイル読込"));
    placeInTwips(Command1, 120, 120, 2655, 375);

    Label2 = makeLabel(this, "Label2");
    Label2->setFont(japaneseGothic(12));
    placeInTwips(Label2, 120, 720, 1335, 375);

    Label1 = makeLabel(this, "Label1");
    // The finished text holds an LF and shows on two lines.
    Label1->setWordWrap(true);
    placeInTwips(Label1, 240, 1200, 5415, 495);

    Text1 = new SingleLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    placeInTwips(Text1, 120, 1920, 5535, 270);

    Command4 = makeButton(this, "Command4", QStringLiteral("前に戻る"));
    placeInTwips(Command4, 120, 2400, 1695, 495);
    // The disabled buttons guard the walk: the click handlers index Answers and move CurrentIndex
    // without checking, so 前に戻る and 確定 must stay off until there is a question to go to or to
    // answer.
    Command4->setEnabled(false);
    Command2 = makeButton(this, "Command2", QStringLiteral("確定"));
    placeInTwips(Command2, 2040, 2400, 1695, 495);
    Command2->setEnabled(false);
    Command3 = makeButton(this, "Command3", QStringLiteral("復元開始"));
    placeInTwips(Command3, 3960, 2400, 1695, 495);
    Command3->setEnabled(false);

    // Each call links one pair, so the second widget of one call must be the first of the next. 確定
    // comes before the answer box in the order.
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Text1);
    setTabOrder(Text1, Command3);
    setTabOrder(Command3, Command4);
    Command1->setFocus();

    // Every command goes through the one gate: none starts while another is under way.
    connectCommand(Command1, [this] { Command1_Click(); });
    connectCommand(Command2, [this] { Command2_Click(); });
    connectCommand(Command4, [this] { Command4_Click(); });
    connectCommand(Command3, [this] { Command3_Click(); });

    // Needs Text1 and the labels to exist already. It also replaces the empty showAnswerNotes with
    // the one that shows the notes.
    setUpDesktopIntegration();
    Form_Load();
}

QString RestoreWindow::normalCaption() { return QStringLiteral("復元"); }

QString RestoreWindow::runningCaption() { return QStringLiteral("復元　　　復元中・・・"); }

// The state without questions, used at construction and again by main_r for an empty file. The
// label is set first because describeAnswerBox copies its text.
void RestoreWindow::Form_Load() {
    Label1->setText(QStringLiteral("問題ファイルを読み込んでください。"));
    describeAnswerBox();
}

// The click already runs inside the gate, so it calls readQuestionFile directly; through
// loadQuestionFile, runCommand would see a command under way and drop the load.
void RestoreWindow::Command1_Click() {
    readQuestionFile(
        dialogs_.ChooseFile(this, QStringLiteral("問題ファイル(.mon)|*.mon"), QStringLiteral("ﾌｧｲﾙを選択")));
}

void RestoreWindow::loadQuestionFile(const QString& chosen) {
    runCommand([this, chosen] { readQuestionFile(chosen); });
}

void RestoreWindow::readQuestionFile(const QString& chosen) {
    // An empty path loads nothing and leaves the walk as it was.
    if (chosen.isEmpty()) return;
    struct Read {
        std::vector<std::u16string> questions;
        QString failure;
        std::vector<std::filesystem::path> interrupted;
    };
    // Shared by the work and its continuation. The worker fills it, and the run joins the worker
    // before the continuation reads it, so no lock is needed.
    auto read = std::make_shared<Read>();
    // Read off this thread: a file on a device that stalls must not freeze the windows.
    startFileOperation(
        this, dialogs_, RunRequest{QString(), RunKind::Other, chosen.section(u'/', -1), {}},
        [read, chosen](const RunControl&) {
            // Errors caught here become a text, and the run still counts as ended; the
            // continuation then shows that text itself. Anything else thrown is reported by the
            // run, which passes ended as false.
            try {
                read->questions = ReadQuestionFile(pathFromQString(chosen));
                // If this line throws a FileError, the questions already read are dropped too,
                // because the continuation looks at failure first.
                read->interrupted = interruptedEncodingFiles(ResolveRestorePaths(pathFromQString(chosen)));
            } catch (const FileError& error) {
                read->failure = fileErrorText(error);
                if (error.errorCode() == EFBIG)
                    read->failure += u'\n' + QStringLiteral("問題ファイルは ") +
                                     QString::number(kMaxQuestionFileBytes / (1024 * 1024)) +
                                     QStringLiteral(" MiB までです。");
            } catch (const std::bad_alloc&) {
                // Millions of empty lines fit the size limit and can still need more
                // memory than there is.
                read->failure = QStringLiteral("メモリが足りないため、問題ファイル「") + chosen +
                                QStringLiteral("」を読み込めませんでした。");
            }
        },
        [this, read, chosen](bool ended) {
            if (!ended) return;
            if (!read->failure.isEmpty()) {
                // Nothing was read, so the file is not taken: the path, the walk and
                // the restore button stay as they were before the click.
                dialogs_.ShowMessage(this, read->failure, MessageStyle::OkOnly);
                return;
            }
            // Set before main_r and warnOfInterruptedEncoding, since the messages of both name
            // this path.
            QuestionFilePath = chosen;
            showQuestionFilePath();
            // main_r does not touch this button. Left enabled from an earlier walk, it would offer
            // a restoration with the new file's answers still blank.
            Command3->setEnabled(false);
            main_r(std::move(read->questions));
            warnOfInterruptedEncoding(read->interrupted);
        });
}

void RestoreWindow::warnOfInterruptedEncoding(const std::vector<std::filesystem::path>& left) {
    if (left.empty()) return;
    QString text =
        QStringLiteral("問題ファイル「") + QuestionFilePath +
        QStringLiteral("」のそばに、途中で終わった暗証化のファイルが残っています。") + u'\n' +
        QStringLiteral("問題ファイルと暗証化ファイルの組が合っていないおそれがあります（直し方は ") +
        pathToQString(kInstalledManualJa) + QStringLiteral(" の「失敗したとき」にあります）：");
    for (const auto& path : left) text += u'\n' + pathToQString(path);
    dialogs_.ShowMessage(this, text, MessageStyle::OkOnly);
}

void RestoreWindow::main_r(std::vector<std::u16string> questions) {
    // Every load replaces the whole walk: answers held for an earlier file
    // would restore this file's target with that file's key.
    // Allocated first: should that fail, the walk is left whole.
    std::vector<std::u16string> answers(questions.size());
    // From here both vectors have the same length, so an index valid for Questions is valid for
    // Answers.
    Questions = std::move(questions);
    Answers = std::move(answers);
    CurrentIndex = 0;
    Command2->setEnabled(!Questions.empty());
    Command4->setEnabled(false);
    if (Questions.empty()) {
        // Questions is already empty here, so the notes refreshed by clearing the box do not take
        // index 0 of 0 questions for the finished state.
        Label2->clear();
        Form_Load();
        Text1->clear();
        dialogs_.ShowMessage(this,
                             QStringLiteral("問題ファイル「") + QuestionFilePath +
                                 QStringLiteral("」に問題が1つも書かれていません。"),
                             MessageStyle::OkOnly);
        return;
    }
    syutudai();
}

// Requires CurrentIndex to be below the number of questions. The index counts from 0 and the label
// from 1, so index 0 shows as 問題 1.
void RestoreWindow::syutudai() {
    Label2->setText(QStringLiteral("問題 ") + QString::number(CurrentIndex + 1));
    Label1->setText(fromU16(shownQuestion(Questions[CurrentIndex])));
    describeAnswerBox();
    Text1->setText(fromU16(Answers[CurrentIndex]));
    // Called directly because textChanged is not emitted when the new text equals the old, as when
    // moving between two blank answers, although the finished state may have changed.
    showAnswerNotes();
    Text1->setFocus();
}

// Stores the box's text for the current question and steps on. With 3 questions, confirming index
// 2 makes CurrentIndex 3, equal to the count, which is the finished state.
void RestoreWindow::Command2_Click() {
    Answers[CurrentIndex] = toU16(Text1->text());
    ++CurrentIndex;
    Command4->setEnabled(true);
    if (CurrentIndex < Questions.size()) {
        syutudai();
        return;
    }
    // In the finished state CurrentIndex lies one past the last answer, so another confirmation
    // would write outside Answers.
    Command2->setEnabled(false);
    Command3->setEnabled(true);
    Label2->setText(QStringLiteral("問題終了"));
    Label1->setText(QStringLiteral("すべての問題は終了しました。") + u'\n' +
                    QStringLiteral("復元して良いなら [ 復元開始 ] をクリックしてください。"));
    describeAnswerBox();
    // The last answer is already held in Answers, so clearing the box loses nothing.
    Text1->clear();
}

// CurrentIndex is unsigned and would wrap below 0, so the button is turned off on reaching the
// first question. The box is refilled from Answers; text typed but not confirmed is not kept.
void RestoreWindow::Command4_Click() {
    --CurrentIndex;
    Command2->setEnabled(true);
    if (CurrentIndex == 0) Command4->setEnabled(false);
    syutudai();
}

void RestoreWindow::Command3_Click() {
    std::u16string answerText;
    // Joined in question order with no separator, so "ab" then "c" gives the same text as "a" then
    // "bc". Only confirmed answers count, not what stands in the box.
    for (const auto& answer : Answers) answerText += answer;
    planRestoration(BuildAnswerKey(answerText));
}

void RestoreWindow::planRestoration(std::optional<AnswerKey> key) {
    auto plan = std::make_shared<RestorePlan>();
    // Converted here so that the worker holds its own copy and reads no member of the window.
    const std::filesystem::path questionFile = pathFromQString(QuestionFilePath);
    startFileOperation(
        this, dialogs_, RunRequest{},
        [plan, questionFile, key = std::move(key)](const RunControl& control) {
            *plan = PlanRestore(questionFile, key, fileTypes(), control);
        },
        [this, plan](bool ended) {
            // When PlanRestore throws, the run has already shown the message.
            if (!ended) return;
            if (plan->refusal) {
                dialogs_.ShowMessage(this, refusalText(*plan->refusal, plan->paths), MessageStyle::OkOnly);
                return;
            }
            // Nothing is asked about an entry that could not be replaced anyway
            // (a folder, a file the user may not write).
            if (plan->replaceRefusal) {
                dialogs_.ShowMessage(this, fileErrorText(*plan->replaceRefusal), MessageStyle::OkOnly);
                return;
            }
            askBeforeRestoring(plan);
        });
}

void RestoreWindow::askBeforeRestoring(std::shared_ptr<const RestorePlan> plan) {
    // Wrong answers still give a file, so nothing at the target is replaced
    // unasked. With something there, the shape warning is part of that one
    // question.
    RestoreChoice choice = RestoreChoice::Replace;
    if (plan->standing.kind != StandingKind::None) {
        switch (askReplace(dialogs_, this, *plan)) {
            case ReplaceAnswer::Replace:
                break;
            case ReplaceAnswer::RestoreBeside:
                choice = RestoreChoice::Beside;
                break;
            // Leaves the walk and the answers as they are, so the user can start the restoration
            // again.
            case ReplaceAnswer::Cancel:
                return;
        }
    } else if (plan->shape.verdict == ShapeVerdict::Mismatch) {
        if (askShapeMismatch(dialogs_, this, plan->paths.target, plan->shape) ==
            MismatchAnswer::ReviewAnswers) {
            reviewAnswers();
            return;
        }
    }
    // Checked only after the user has chosen the other name; a refusal there does not stop a plain
    // replacement.
    if (choice == RestoreChoice::Beside && plan->besideRefusal) {
        dialogs_.ShowMessage(this, fileErrorText(*plan->besideRefusal), MessageStyle::OkOnly);
        return;
    }
    // The new run takes its own CommandHold before this continuation returns, so no other command
    // can slip in between the plan and the restoration.
    restore(std::move(plan), choice);
}

// Needs at least one question, which holds because a restoration can start only after a walk has
// been finished.
void RestoreWindow::reviewAnswers() {
    CurrentIndex = 0;
    Command2->setEnabled(true);
    Command4->setEnabled(false);
    syutudai();
}

void RestoreWindow::restore(std::shared_ptr<const RestorePlan> plan, RestoreChoice choice) {
    const bool beside = choice == RestoreChoice::Beside;
    // Read before plan is moved into the work below, after which it is null here.
    const QString shownTarget = pathToQString(beside ? plan->besideName : plan->paths.target);
    RunRequest request{runningCaption(),
                       RunKind::Restoration,
                       pathToQString(plan->paths.encoded.filename()),
                       {shownTarget + QStringLiteral(".writing-…")}};
    // The shared pointer joins worker and continuation; the optional inside is empty until
    // CarryOutRestore returns. Hence the double dereference, and the message names the path
    // returned, not the planned one.
    auto written = std::make_shared<std::optional<std::filesystem::path>>();
    startFileOperation(
        this, dialogs_, request,
        [plan = std::move(plan), choice, written](const RunControl& control) {
            *written = CarryOutRestore(*plan, choice, control);
        },
        [this, beside, written](bool ended) {
            // A cancelled or failed run has given its own message where one is due, so no success
            // is announced.
            if (!ended) return;
            QString text = QStringLiteral("正常終了しました。");
            if (beside && *written)
                text += u'\n' + QStringLiteral("「") + pathToQString(**written) +
                        QStringLiteral("」として復元しました。");
            dialogs_.ShowMessage(this, text, MessageStyle::OkOnly);
        });
}

}  // namespace anshou
