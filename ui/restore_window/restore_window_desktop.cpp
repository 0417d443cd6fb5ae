// The restoration window on a desktop: question files dropped from a file
// manager, names for screen readers, and the path of the held question file.

#include "file_drop.hpp"
#include "restore_window.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace anshou {

void RestoreWindow::setUpDesktopIntegration() {
    Text1->setAccessibleName(QStringLiteral("解答"));
    acceptFileDrops(this, DroppedFileKind::QuestionFile,
                    [this](const QString& path) { loadQuestionFile(path); });
}

void RestoreWindow::showQuestionFilePath() {
    // A tool tip changes neither the layout nor a caption. Qt reads a tip
    // that looks like markup as markup, so the path is escaped.
    const QString tip =
        Qt::convertFromPlainText(QStringLiteral("問題ファイル: ") + QuestionFilePath, Qt::WhiteSpaceNoWrap);
    Label1->setToolTip(tip);
    Label2->setToolTip(tip);
}

}  // namespace anshou
