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
#include "core/files/restore_run.hpp"
#include "core/files/restore_target.hpp"
#include "ui/widgets/single_line_edit.hpp"
#include "ui/layout/twips.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace anshou {

namespace {

QPushButton* makeButton(QWidget* window, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, window);
    button->setObjectName(QString::fromLatin1(name));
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

QString refusalText(RestoreRefusal refusal, const RestorePaths& paths) {
    switch (refusal) {
        case RestoreRefusal::NoAnswers:
            return QStringLiteral("解答がすべて空のため、復元できません。");
        case RestoreRefusal::TargetIsQuestionFile:
            return QStringLiteral("復元先が問題ファイル「") + pathToQString(paths.questionFile) +
                   QStringLiteral("」自身になるため、復元できません。") + u'\n' +
                   QStringLiteral("問題ファイルの名前は .mon で終わる必要があります。");
        case RestoreRefusal::NoEncodedFile:
            return QStringLiteral("暗証化されたファイル「") + pathToQString(paths.encoded) +
                   QStringLiteral("」が見つからないため、復元できません。");
    }
    return QString();
}

// The desktop's file types, read once and shared by every restoration (the
// oracle is safe to use from the threads the checks run on).
const FileTypeOracle& fileTypes() {
    static const MimeTypeOracle oracle;
    return oracle;
}

qint64 sizeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<qint64>(status.st_size) : 0;
}

}  // namespace

RestoreWindow::RestoreWindow(DialogService& dialogs, QWidget* parent)
    : ChildWindow(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Rev"));
    setWindowTitle(normalCaption());
    setFont(japaneseGothic(9));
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
    Command4->setEnabled(false);
    Command2 = makeButton(this, "Command2", QStringLiteral("確定"));
    placeInTwips(Command2, 2040, 2400, 1695, 495);
    Command2->setEnabled(false);
    Command3 = makeButton(this, "Command3", QStringLiteral("復元開始"));
    placeInTwips(Command3, 3960, 2400, 1695, 495);
    Command3->setEnabled(false);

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

    setUpDesktopIntegration();
    Form_Load();
}

QString RestoreWindow::normalCaption() { return QStringLiteral("復元"); }

QString RestoreWindow::runningCaption() { return QStringLiteral("復元　　　復元中・・・"); }

void RestoreWindow::Form_Load() {
    Label1->setText(QStringLiteral("問題ファイルを読み込んでください。"));
    describeAnswerBox();
}

void RestoreWindow::Command1_Click() {
    readQuestionFile(
        dialogs_.ChooseFile(this, QStringLiteral("問題ファイル(.mon)|*.mon"), QStringLiteral("ﾌｧｲﾙを選択")));
}

void RestoreWindow::loadQuestionFile(const QString& chosen) {
    runCommand([this, chosen] { readQuestionFile(chosen); });
}

void RestoreWindow::readQuestionFile(const QString& chosen) {
    if (chosen.isEmpty()) return;
    struct Read {
        std::vector<std::u16string> questions;
        QString failure;
        std::vector<std::filesystem::path> interrupted;
    };
    auto read = std::make_shared<Read>();
    // Read off this thread: a file on a device that stalls must not freeze the windows.
    startFileOperation(
        this, dialogs_, RunRequest{QString(), RunKind::Other, chosen.section(u'/', -1), {}},
        [read, chosen](const RunControl&) {
            try {
                read->questions = ReadQuestionFile(pathFromQString(chosen));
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
            QuestionFilePath = chosen;
            showQuestionFilePath();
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
    Questions = std::move(questions);
    Answers = std::move(answers);
    CurrentIndex = 0;
    Command2->setEnabled(!Questions.empty());
    Command4->setEnabled(false);
    if (Questions.empty()) {
        Label2->clear();
        Form_Load();
        Text1->clear();
        dialogs_.ShowMessage(
            this,
            QStringLiteral("問題ファイル「") + QuestionFilePath + QStringLiteral("」には問題がありません。"),
            MessageStyle::OkOnly);
        return;
    }
    syutudai();
}

void RestoreWindow::syutudai() {
    Label2->setText(QStringLiteral("問題 ") + QString::number(CurrentIndex + 1));
    Label1->setText(fromU16(shownQuestion(Questions[CurrentIndex])));
    describeAnswerBox();
    Text1->setText(fromU16(Answers[CurrentIndex]));
    Text1->setFocus();
}

void RestoreWindow::Command2_Click() {
    Answers[CurrentIndex] = toU16(Text1->text());
    ++CurrentIndex;
    Command4->setEnabled(true);
    if (CurrentIndex < Questions.size()) {
        syutudai();
        return;
    }
    Command2->setEnabled(false);
    Command3->setEnabled(true);
    Label2->setText(QStringLiteral("問題終了"));
    Label1->setText(QStringLiteral("すべての問題は終了しました。") + u'\n' +
                    QStringLiteral("復元して良いなら [ 復元開始 ] をクリックしてください。"));
    describeAnswerBox();
    Text1->clear();
}

void RestoreWindow::Command4_Click() {
    --CurrentIndex;
    Command2->setEnabled(true);
    if (CurrentIndex == 0) Command4->setEnabled(false);
    syutudai();
}

// The restoration is a chain of steps, each called once the one before has
// gone through: the checks (off this thread, since they look at the disk),
// the questions (about the restored bytes' shape, about a file at the
// target), the run.
void RestoreWindow::Command3_Click() {
    std::u16string answerText;
    for (const auto& answer : Answers) answerText += answer;
    auto plan = std::make_shared<RestorePlan>();
    plan->key = BuildAnswerKey(answerText);
    checkBeforeRestoring(plan, pathFromQString(QuestionFilePath));
}

void RestoreWindow::checkBeforeRestoring(const std::shared_ptr<RestorePlan>& plan,
                                         const std::filesystem::path& questionFile) {
    startFileOperation(
        this, dialogs_,
        [plan, questionFile] {
            plan->paths = ResolveRestorePaths(questionFile);
            plan->refusal = checkRestore(plan->paths, plan->key);
            if (plan->refusal) return;
            // Nothing is asked about a file that could not be replaced anyway
            // (a folder, a file the user may not write).
            if (plan->paths.atTarget.exists) {
                checkReplaceable(plan->paths.target);
                plan->standing = standingFileAt(plan->paths.target);
            }
            plan->encodedSize = sizeOf(plan->paths.encoded);
            // Wrong answers still give a file of the right length: its start
            // tells whether it has the shape its name promises.
            plan->shape =
                CheckRestoredShape(plan->paths.encoded, plan->paths.target, *plan->key, fileTypes());
        },
        [this, plan](bool ended) {
            if (!ended) return;
            if (plan->refusal) {
                dialogs_.ShowMessage(this, refusalText(*plan->refusal, plan->paths), MessageStyle::OkOnly);
                return;
            }
            askToReplace(plan);
        });
}

void RestoreWindow::askToReplace(const std::shared_ptr<RestorePlan>& plan) {
    const bool mismatch = plan->shape.verdict == ShapeVerdict::Mismatch;
    // Wrong answers still give a file, so nothing at the target is replaced
    // unasked. Only the entry seen here may be replaced: if another takes its
    // place while the question is up, the run refuses (see RestoreFile).
    // With a file there, the shape warning is part of that one question.
    if (plan->paths.atTarget.exists) {
        switch (askReplace(dialogs_, this, plan->standing, plan->encodedSize, mismatch)) {
            case ReplaceAnswer::Replace:
                break;
            case ReplaceAnswer::RestoreBeside:
                plan->beside = true;
                break;
            case ReplaceAnswer::Cancel:
                return;
        }
    } else if (mismatch) {
        if (askShapeMismatch(dialogs_, this, pathToQString(plan->paths.target)) ==
            MismatchAnswer::ReviewAnswers) {
            reviewAnswers();
            return;
        }
    }
    restore(plan);
}

void RestoreWindow::reviewAnswers() {
    CurrentIndex = 0;
    Command2->setEnabled(true);
    Command4->setEnabled(false);
    syutudai();
}

void RestoreWindow::restore(const std::shared_ptr<RestorePlan>& plan) {
    const std::filesystem::path target = plan->paths.target;
    const std::filesystem::path shownTarget = plan->beside ? RestoreBesideName(target, 1) : target;
    RunRequest request{runningCaption(),
                       RunKind::Restoration,
                       pathToQString(plan->paths.encoded.filename()),
                       {pathToQString(shownTarget) + QStringLiteral(".writing-…")}};
    startFileOperation(
        this, dialogs_, request,
        [plan](const RunControl& control) {
            if (plan->beside) {
                // The name is picked where it is written, and only written
                // where nothing stands yet: a file that takes the name in
                // between is never replaced (the run refuses instead).
                plan->paths.target = FreeRestoreBesideName(plan->paths.target);
                plan->paths.atTarget = PathEntry{};
            }
            RestoreFile(plan->paths, *plan->key, control);
        },
        [this, plan](bool ended) {
            if (!ended) return;
            QString text = QStringLiteral("正常終了しました。");
            if (plan->beside)
                text += u'\n' + QStringLiteral("「") + pathToQString(plan->paths.target) +
                        QStringLiteral("」として復元しました。");
            dialogs_.ShowMessage(this, text, MessageStyle::OkOnly);
        });
}

}  // namespace anshou
