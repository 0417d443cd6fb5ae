// SPDX-License-Identifier: MIT
#include "main_window.hpp"

#include "answer_key.hpp"
#include "dialog_service.hpp"
#include "encode_run.hpp"
#include "command_gate.hpp"
#include "file_operation.hpp"
#include "japanese_fonts.hpp"
#include "obliteration_command.hpp"
#include "paths.hpp"
#include "question_file.hpp"
#include "single_line_edit.hpp"
#include "path_tool_tip.hpp"
#include "twips.hpp"
#include "window_roles.hpp"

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

MainWindow::~MainWindow() {
    delete child_.data();
}

QString MainWindow::normalCaption() {
    return QStringLiteral("暗証問題");
}

QString MainWindow::runningCaption() {
    return QStringLiteral("暗証問題　　　暗証化処理中・・・");
}

QString MainWindow::entryLine(const QString& question, const QString& answer) {
    return question + u'\n' + answer;
}

void MainWindow::buildControls() {
    setFixedSize(twipsSize(this, 8460, 6630));

    label4_ = makeCaptionLabel(this, "Label4", QStringLiteral("ファイル"));
    placeInTwips(label4_, 120, 435, 750, 225);

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    // A path is shown as it is, never read as markup.
    label1_->setTextFormat(Qt::PlainText);
    label1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeInTwips(label1_, 960, 420, 6135, 255);

    command1_ = makeButton(this, "Command1", QStringLiteral("読込"));
    placeInTwips(command1_, 7200, 360, 975, 375);

    frame1_ = new QGroupBox(QStringLiteral("問題の作成"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setFont(japaneseGothic(12));
    placeInTwips(frame1_, 120, 840, 8055, 5055);

    // The frame's font is for its caption only; its controls keep the window's.
    const QFont controlFont = font();

    list1_ = new QListWidget(frame1_);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->setFont(controlFont);
    placeListInTwips(list1_, 240, 480, 7695, 2580);

    label2_ = makeCaptionLabel(frame1_, "Label2", QStringLiteral("問題"));
    placeInTwips(label2_, 240, 3255, 495, 255);

    text1_ = new SingleLineEdit(frame1_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setFont(controlFont);
    placeInTwips(text1_, 840, 3240, 7095, 270);

    label3_ = makeCaptionLabel(frame1_, "Label3", QStringLiteral("解答"));
    placeInTwips(label3_, 240, 3615, 495, 255);

    text2_ = new SingleLineEdit(frame1_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setFont(controlFont);
    placeInTwips(text2_, 840, 3600, 7095, 270);

    command2_ = makeButton(frame1_, "Command2", QStringLiteral("問題の追加"));
    command2_->setFont(controlFont);
    placeInTwips(command2_, 5880, 3960, 2055, 375);

    command3_ = makeButton(frame1_, "Command3", QStringLiteral("問題の削除"));
    command3_->setFont(controlFont);
    placeInTwips(command3_, 5880, 4440, 2055, 375);

    command6_ = makeButton(this, "Command6", QStringLiteral("ファイルの照合"));
    placeInTwips(command6_, 120, 6000, 1935, 495);
    command7_ = makeButton(this, "Command7", QStringLiteral("ファイルの抹殺"));
    placeInTwips(command7_, 2160, 6000, 1935, 495);
    command5_ = makeButton(this, "Command5", QStringLiteral("ファイルの復元"));
    placeInTwips(command5_, 4200, 6000, 1935, 495);
    command4_ = makeButton(this, "Command4", QStringLiteral("暗証化開始"));
    placeInTwips(command4_, 6240, 6000, 1935, 495);
    command4_->setEnabled(false);

    for (QWidget* w : {static_cast<QWidget*>(label4_), static_cast<QWidget*>(label1_),
                       static_cast<QWidget*>(label2_), static_cast<QWidget*>(label3_),
                       static_cast<QWidget*>(frame1_)})
        w->setFocusPolicy(Qt::NoFocus);

    QWidget* const focusOrder[] = {command1_, command4_, command5_, list1_, command3_,
                                   command2_, text2_,    text1_,    command6_, command7_};
    for (std::size_t i = 0; i + 1 < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i], focusOrder[i + 1]);
    command1_->setFocus();

    // Every command goes through the one gate: none starts while another is under way.
    auto command = [this](QPushButton* button, std::function<void()> action) {
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] { runCommand(action); });
    };
    command(command1_, [this] { chooseFile(); });
    command(command2_, [this] { addEntry(); });
    command(command3_, [this] { deleteEntry(); });
    command(command4_, [this] { encode(); });
    command(command5_, [this] { openChildWindow(factories_.restore); });
    command(command6_, [this] { openChildWindow(factories_.compare); });
    command(command7_, [this] { obliterate(); });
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
        label1_->setText(path);
        setPlainToolTip(label1_, path);
    }
    if (!label1_->text().isEmpty() && list1_->count() > 0) command4_->setEnabled(true);
    text1_->setFocus();
}

void MainWindow::addEntry() {
    if (text1_->text().isEmpty() || text2_->text().isEmpty()) {
        dialogs_.ShowMessage(this, QStringLiteral("データが入力されていません"), MessageStyle::OkOnly);
        return;
    }
    const QString line = entryLine(text1_->text(), text2_->text());
    auto* item = new QListWidgetItem(shownEntryText(line));
    item->setData(kEntryRole, line);
    list1_->addItem(item);
    if (!label1_->text().isEmpty()) command4_->setEnabled(true);
    text1_->clear();
    text2_->clear();
    text1_->setFocus();
}

void MainWindow::deleteEntry() {
    const int row = list1_->currentRow();
    if (row < 0 || !list1_->item(row)->isSelected()) return;
    delete list1_->takeItem(row);
    list1_->clearSelection();
    list1_->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void MainWindow::encode() {
    if (list1_->count() == 0) {
        dialogs_.ShowMessage(this, QStringLiteral("データが入力されていません"), MessageStyle::OkOnly);
        return;
    }
    std::vector<QuestionEntry> entries;
    entries.reserve(static_cast<std::size_t>(list1_->count()));
    for (int row = 0; row < list1_->count(); ++row)
        entries.push_back(splitEntryLine(toU16(list1_->item(row)->data(kEntryRole).toString())));
    // Checked before any file is written: without a key the run changes nothing.
    const std::optional<AnswerKey> key = BuildAnswerKey(joinAnswers(entries));
    if (!key) {
        dialogs_.ShowMessage(this, QStringLiteral("解答がすべて空のため、暗証化できません。"), MessageStyle::OkOnly);
        return;
    }
    // The label holds only texts that name a path exactly (see takeChosenFile);
    // the path is taken here, since the work runs off this thread.
    const auto chosen = pathFromQString(label1_->text());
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

void MainWindow::obliterate() {
    runObliterationCommand(this, dialogs_);
}

void MainWindow::openChildWindow(const ChildWindowFactory& factory) {
    if (child_ || !factory) return;
    child_ = factory();
    connect(child_, &ChildWindow::unloaded, this, [this] { setEnabled(true); });
    child_->showOver(*this);
    setEnabled(false);
}

ChildWindow* MainWindow::openRestoreWindow() {
    ChildWindow* opened = nullptr;
    runCommand([this, &opened] {
        if (child_) return;
        openChildWindow(factories_.restore);
        opened = child_;
    });
    return opened;
}

void MainWindow::quitWhenRunsEnd() {
    // A run stops where it may (an obliteration ends first); the windows
    // close after it, and the program ends with the last of them.
    if (closeWhenRunEnds({child_.data(), this})) return;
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
