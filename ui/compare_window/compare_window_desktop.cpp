// SPDX-License-Identifier: MIT
// The comparison window on a desktop: a file dropped on the path of ① or ②
// chooses that side, and screen readers get names for the controls.

#include "ui/compare_window/compare_window.hpp"
#include "ui/desktop/file_drop.hpp"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace anshou {

void CompareWindow::setUpDesktopIntegration() {
    Label1->setAccessibleName(QStringLiteral("比較対照①"));
    Label2->setAccessibleName(QStringLiteral("比較対照②"));
    List1->setAccessibleName(QStringLiteral("照合の結果"));
    // Both buttons read 読込; a screen reader tells which side each chooses.
    Command1->setAccessibleName(QStringLiteral("比較対照①のファイルを読込"));
    Command2->setAccessibleName(QStringLiteral("比較対照②のファイルを読込"));
    for (QLabel* side : {Label1, Label2})
        acceptFileDrops(side, dialogs_, DroppedFileKind::AnyFile,
                        [this, side](const QString& path) { takeFile(side, path); });
}

}  // namespace anshou
