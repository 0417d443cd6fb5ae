// SPDX-License-Identifier: MIT
// The restoration window on a desktop: question files dropped from a file
// manager, names for screen readers, and the path of the held question file.

#include "ui/desktop/file_drop.hpp"
#include "ui/layout/twips.hpp"
#include "ui/widgets/full_width_hint.hpp"
#include "ui/widgets/path_tool_tip.hpp"
#include "ui/restore_window/restore_window.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace anshou {

void RestoreWindow::setUpDesktopIntegration() {
    Text1->setAccessibleName(QStringLiteral("解答"));
    // Enter in the answer box confirms the answer, as 確定 does. An input
    // method's Enter that ends a conversion commits the text instead and
    // reaches the box as no key press, so it never confirms.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        if (Command2->isEnabled()) Command2->click();
    });
    // In the room between the answer box and the buttons: the full-width
    // warning while walking, and in the finished state, where what is typed
    // is not used, a note that says so once something is typed.
    auto* fullWidth = new FullWidthHint(Text1, this);
    placeInTwips(fullWidth, 120, 2190, 5535, 210);
    auto* unused = new QLabel(
        QStringLiteral(
            "ここに入力した文字は使われません。解答を直すには [ 前に戻る ] をクリックしてください。"),
        this);
    unused->setObjectName(QStringLiteral("UnusedAnswerNote"));
    unused->setTextFormat(Qt::PlainText);
    unused->setFont(fullWidth->font());
    unused->hide();
    placeInTwips(unused, 120, 2190, 5535, 210);
    showAnswerNotes = [this, fullWidth, unused] {
        const bool finished = !Questions.empty() && CurrentIndex == Questions.size();
        unused->setVisible(finished && !Text1->text().isEmpty());
        fullWidth->setVisible(!finished && FullWidthHint::holdsFullWidthAlphanumerics(Text1->text()));
    };
    connect(Text1, &QLineEdit::textChanged, this, [this] { showAnswerNotes(); });
    acceptFileDrops(this, dialogs_, DroppedFileKind::QuestionFile,
                    [this](const QString& path) { readQuestionFile(path); });
}

void RestoreWindow::describeAnswerBox() {
    // Focusing the box reads the question it answers, not only its name.
    Text1->setAccessibleDescription(Label1->text());
}

void RestoreWindow::showQuestionFilePath() {
    // A tool tip changes neither the layout nor a caption.
    const QString tip = QStringLiteral("問題ファイル：") + QuestionFilePath;
    setPlainToolTip(Label1, tip);
    setPlainToolTip(Label2, tip);
}

}  // namespace anshou
