// SPDX-License-Identifier: MIT
#include "ui/main_window/main_window.hpp"

#include "core/cipher/answer_key.hpp"
#include "core/cipher/cp932.hpp"
#include "ui/dialogs/dialog_service.hpp"
#include "core/files/encode_run.hpp"
#include "ui/run/command_gate.hpp"
#include "ui/run/file_operation.hpp"
#include "ui/layout/japanese_fonts.hpp"
#include "ui/main_window/obliteration/obliteration_command.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "ui/widgets/single_line_edit.hpp"
#include "ui/widgets/full_width_hint.hpp"
#include "ui/widgets/path_label.hpp"
#include "ui/widgets/path_tool_tip.hpp"
#include "ui/layout/twips.hpp"
#include "ui/desktop/window_roles.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace anshou {

namespace {

// A list line keeps its LF in this role; the shown text puts both parts on one line.
constexpr int kEntryRole = Qt::UserRole;

QString shownEntryText(const QString& line) {
    QString shown = line;
    return shown.replace(u'\n', QStringLiteral("  →  "));
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QLabel* makeCaptionLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(japaneseGothic(11.25));
    return label;
}

}  // namespace

MainWindow::MainWindow(DialogService& dialogs, ChildWindowFactories children, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), factories_(std::move(children)) {
    registerWindowRoles();
    setObjectName(QStringLiteral("Make"));
    setWindowTitle(normalCaption());
    setFont(japaneseGothic(9));
    buildControls();
}

MainWindow::~MainWindow() { delete child_.data(); }

QString MainWindow::normalCaption() { return QStringLiteral("暗証問題"); }

QString MainWindow::runningCaption() { return QStringLiteral("暗証問題　　　暗証化処理中・・・"); }

QString MainWindow::entryLine(const QString& question, const QString& answer) {
    return question + u'\n' + answer;
}

void MainWindow::buildControls() {
    setFixedSize(twipsSize(this, 8460, 6630));

    Label4 = makeCaptionLabel(this, "Label4", QStringLiteral("ファイル"));
    placeInTwips(Label4, 120, 435, 750, 225);

    Label1 = new PathLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeInTwips(Label1, 960, 420, 6135, 255);

    Command1 = makeButton(this, "Command1", QStringLiteral("読込"));
    placeInTwips(Command1, 7200, 360, 975, 375);

    Frame1 = new QGroupBox(QStringLiteral("問題の作成"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(japaneseGothic(12));
    placeInTwips(Frame1, 120, 840, 8055, 5055);

    // The frame's font is for its caption only; its controls keep the window's.
    const QFont controlFont = font();

    List1 = new QListWidget(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setFont(controlFont);
    placeListInTwips(List1, 240, 480, 7695, 2580);

    Label2 = makeCaptionLabel(Frame1, "Label2", QStringLiteral("問題"));
    placeInTwips(Label2, 240, 3255, 495, 255);

    Text1 = new SingleLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(controlFont);
    placeInTwips(Text1, 840, 3240, 7095, 270);

    Label3 = makeCaptionLabel(Frame1, "Label3", QStringLiteral("解答"));
    placeInTwips(Label3, 240, 3615, 495, 255);

    Text2 = new SingleLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setFont(controlFont);
    placeInTwips(Text2, 840, 3600, 7095, 270);

    // Under the answer box, in the room left of the buttons: shown only while
    // the answer holds full-width letters or digits.
    auto* fullWidth = new FullWidthHint(Text2, Frame1);
    placeInTwips(fullWidth, 840, 3900, 4900, 255);

    Command2 = makeButton(Frame1, "Command2", QStringLiteral("問題の追加"));
    Command2->setFont(controlFont);
    placeInTwips(Command2, 5880, 3960, 2055, 375);

    Command3 = makeButton(Frame1, "Command3", QStringLiteral("問題の削除"));
    Command3->setFont(controlFont);
    placeInTwips(Command3, 5880, 4440, 2055, 375);

    Command6 = makeButton(this, "Command6", QStringLiteral("ファイルの照合"));
    placeInTwips(Command6, 120, 6000, 1935, 495);
    Command7 = makeButton(this, "Command7", QStringLiteral("ファイルの抹殺"));
    placeInTwips(Command7, 2160, 6000, 1935, 495);
    Command5 = makeButton(this, "Command5", QStringLiteral("ファイルの復元"));
    placeInTwips(Command5, 4200, 6000, 1935, 495);
    Command4 = makeButton(this, "Command4", QStringLiteral("暗証化開始"));
    placeInTwips(Command4, 6240, 6000, 1935, 495);
    Command4->setEnabled(false);

    for (QWidget* w :
         {static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
          static_cast<QWidget*>(Label3), static_cast<QWidget*>(Frame1)})
        w->setFocusPolicy(Qt::NoFocus);

    QWidget* const focusOrder[] = {Command1, Command4, Command5, List1,    Command3,
                                   Command2, Text2,    Text1,    Command6, Command7};
    for (std::size_t i = 0; i + 1 < std::size(focusOrder); ++i) setTabOrder(focusOrder[i], focusOrder[i + 1]);
    Command1->setFocus();

    // Every command goes through the one gate: none starts while another is under way.
    auto command = [](QPushButton* button, std::function<void()> action) {
        connectCommand(button, std::move(action));
    };
    command(Command1, [this] { chooseFile(); });
    command(Command2, [this] { addEntry(); });
    command(Command3, [this] { deleteEntry(); });
    command(Command4, [this] { encode(); });
    command(Command5, [this] { openChildWindow(factories_.restore); });
    command(Command6, [this] { openChildWindow(factories_.compare); });
    command(Command7, [this] { obliterate(); });
    setUpDesktopIntegration();
}

void MainWindow::chooseFile() {
    takeFile(dialogs_.ChooseFile(this, QStringLiteral("全てのファイル|*.*"), QStringLiteral("ﾌｧｲﾙを選択")));
}

void MainWindow::takeChosenFile(const QString& path) {
    runCommand([this, path] { takeFile(path); });
}

void MainWindow::takeFile(const QString& path) {
    if (!path.isEmpty() && !namesPathExactly(path)) {
        dialogs_.ShowMessage(this, inexactPathText(path), MessageStyle::OkOnly);
    } else if (!path.isEmpty()) {
        Label1->setText(path);
        setPlainToolTip(Label1, path);
    }
    if (!Label1->text().isEmpty() && List1->count() > 0) Command4->setEnabled(true);
    Text1->setFocus();
}

void MainWindow::addEntry() {
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
        dialogs_.ShowMessage(this, QStringLiteral("データが入力されていません"), MessageStyle::OkOnly);
        return;
    }
    const QString line = entryLine(Text1->text(), Text2->text());
    auto* item = new QListWidgetItem(shownEntryText(line));
    item->setData(kEntryRole, line);
    List1->addItem(item);
    if (!Label1->text().isEmpty()) Command4->setEnabled(true);
    Text1->clear();
    Text2->clear();
    Text1->setFocus();
}

void MainWindow::deleteEntry() {
    const int row = List1->currentRow();
    if (row < 0 || !List1->item(row)->isSelected()) return;
    delete List1->takeItem(row);
    List1->clearSelection();
    List1->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void MainWindow::encode() {
    if (List1->count() == 0) {
        dialogs_.ShowMessage(this, QStringLiteral("データが入力されていません"), MessageStyle::OkOnly);
        return;
    }
    std::vector<QuestionEntry> entries;
    entries.reserve(static_cast<std::size_t>(List1->count()));
    for (int row = 0; row < List1->count(); ++row)
        entries.push_back(splitEntryLine(toU16(List1->item(row)->data(kEntryRole).toString())));
    // Checked before any file is written: without a key the run changes nothing.
    const std::optional<AnswerKey> key = BuildAnswerKey(joinAnswers(entries));
    if (!key) {
        dialogs_.ShowMessage(this, QStringLiteral("解答がすべて空のため、暗証化できません。"),
                             MessageStyle::OkOnly);
        return;
    }
    if (!acceptUnrepresentableCharacters(entries)) return;
    // The label holds only texts that name a path exactly (see takeChosenFile);
    // the path is taken here, since the work runs off this thread.
    const auto chosen = pathFromQString(Label1->text());
    // Both files are written and put in place in one run, so nothing of the
    // earlier pair changes unless the whole new pair is on the disk.
    RunRequest request{runningCaption(), RunKind::Encoding, pathToQString(chosen.filename()), {}};
    for (const auto& output : {questionFilePathFor(chosen), encodedFilePathFor(chosen)})
        request.workingFiles << pathToQString(output) + QStringLiteral(".writing-…");
    startFileOperation(
        this, dialogs_, request,
        [chosen, entries = std::move(entries), key = *key](const RunControl& control) {
            EncodeFile(chosen, entries, key, control);
        },
        [this](bool ended) {
            if (ended) dialogs_.ShowMessage(this, QStringLiteral("正常終了しました。"), MessageStyle::OkOnly);
        });
}

bool MainWindow::acceptUnrepresentableCharacters(const std::vector<QuestionEntry>& entries) {
    std::u16string typed;
    for (const QuestionEntry& entry : entries) typed += entry.question + entry.answer;
    const std::vector<std::u16string> missing = cp932::unrepresentableCharacters(typed);
    if (missing.empty()) return true;
    // Every such character becomes the same "?", so one emoji in an answer
    // opens the file for any other: the user hears of it before anything is written.
    constexpr std::size_t kShown = 20;
    QStringList shown;
    for (std::size_t i = 0; i < missing.size() && i < kShown; ++i)
        shown << QString::fromStdU16String(missing[i]);
    QString list = shown.join(QStringLiteral("　"));
    if (missing.size() > kShown)
        list +=
            QStringLiteral("　ほか ") + QString::number(missing.size() - kShown) + QStringLiteral(" 文字");
    ChoiceQuestion question;
    question.text = QStringLiteral("次の文字は問題ファイルと鍵に書けないため、どれも「?」になります：\n\n") +
                    list +
                    QStringLiteral(
                        "\n\n解答にこれらの文字があると、その代わりにほかの書けない文字を入力しても"
                        "復元できてしまいます。このまま暗証化しますか？");
    question.buttons = {QStringLiteral("このまま暗証化する"), QStringLiteral("キャンセル")};
    question.safeAnswer = 1;
    question.accessKeys = QStringLiteral("EC");
    return dialogs_.AskChoice(this, question) == 0;
}

void MainWindow::obliterate() { runObliterationCommand(this, dialogs_); }

void MainWindow::openChildWindow(const ChildWindowFactory& factory) {
    if (child_ || !factory) return;
    child_ = factory();
    connect(child_, &ChildWindow::unloaded, this, [this] { setEnabled(true); });
    child_->showOver(*this);
    setEnabled(false);
}

ChildWindow* MainWindow::openRestoreWindow() {
    ChildWindow* opened = nullptr;
    runCommand([this, &opened] { opened = openRestoreWindowInCommand(); });
    return opened;
}

ChildWindow* MainWindow::openRestoreWindowInCommand() {
    if (child_) return nullptr;
    openChildWindow(factories_.restore);
    return child_;
}

void MainWindow::quitWhenRunsEnd() {
    // A run stops where it may (an obliteration ends first); the windows
    // close after it, and the program ends with the last of them.
    if (closeWhenRunEnds({child_.data(), this}, StopCause::ProgramQuits)) return;
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run in the open window stops where it may; both windows close after.
    if (closeWhenRunEnds({child_.data(), this})) {
        event->ignore();
        return;
    }
    // A disabled window still gets the window manager's close request; while
    // another window is open the main window must stay.
    if (!isEnabled() && event->spontaneous()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace anshou
