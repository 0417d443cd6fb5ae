// SPDX-License-Identifier: MIT
// The main window on a desktop: files dropped from a file manager, and names
// for screen readers.

#include "ui/desktop/file_drop.hpp"
#include "ui/main_window/main_window.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace anshou {

void MainWindow::setUpDesktopIntegration() {
    // A screen reader names a text box after its label; without one it would
    // take the frame's caption for both boxes.
    Label2->setBuddy(Text1);
    Label3->setBuddy(Text2);
    List1->setAccessibleName(QStringLiteral("問題の一覧"));
    // The path field is named after its caption, also before a file is
    // chosen; the path itself is its description (the tool tip).
    Label1->setAccessibleName(QStringLiteral("暗証化するファイル"));

    acceptFileDrops(this, dialogs_, DroppedFileKind::AnyFile,
                    [this](const QString& path) { takeFile(path); });
}

}  // namespace anshou
