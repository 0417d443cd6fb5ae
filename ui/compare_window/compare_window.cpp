// SPDX-License-Identifier: MIT
#include "ui/compare_window/compare_window.hpp"

#include "ui/run/file_operation.hpp"
#include "core/files/compare_files.hpp"
#include "ui/dialogs/dialog_service.hpp"
#include "ui/layout/japanese_fonts.hpp"
#include "ui/adapters/paths.hpp"
#include "ui/widgets/path_label.hpp"
#include "ui/widgets/path_tool_tip.hpp"
#include "ui/layout/twips.hpp"
#include "ui/widgets/wrapped_list_lines.hpp"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace anshou {

namespace {

const QString kAllFilesFilter = QStringLiteral("すべてのファイル|*.*");

QLabel* makePathLabel(QWidget* window, const char* name) {
    // Two files in one folder differ only at the end: the end of a long path
    // shows, and the tool tip holds it whole.
    auto* label = new PathLabel(window);
    label->setObjectName(QString::fromLatin1(name));
    label->setLineWidth(1);  // a single-line border around the path
    return label;
}

QPushButton* makeButton(QWidget* window, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, window);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CompareWindow::CompareWindow(DialogService& dialogs, QWidget* parent)
    : ChildWindow(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Hikaku"));
    setWindowTitle(QStringLiteral("照合"));
    setFont(japaneseGothic(9));
    setFixedSize(twipsSize(this, 8490, 2385));

    Label1 = makePathLabel(this, "Label1");
    placeInTwips(Label1, 120, 120, 7455, 255);
    Command1 = makeButton(this, "Command1", QStringLiteral("読込"));
    placeInTwips(Command1, 7680, 60, 615, 375);
    Label2 = makePathLabel(this, "Label2");
    placeInTwips(Label2, 120, 600, 7455, 255);
    Command2 = makeButton(this, "Command2", QStringLiteral("読込"));
    placeInTwips(Command2, 7680, 540, 615, 375);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    placeListInTwips(List1, 120, 1080, 4815, 1140);
    // The stop line is wider than the list.
    wrapLinesToWidth(List1);
    Command3 = makeButton(this, "Command3", QStringLiteral("照合開始"));
    placeInTwips(Command3, 5040, 1680, 3255, 495);
    Command3->setEnabled(false);

    setTabOrder(Command1, Command3);
    setTabOrder(Command3, Command2);
    setTabOrder(Command2, List1);
    Command1->setFocus();

    // Every command goes through the one gate: none starts while another is under way.
    connectCommand(Command1, [this] { Command1_Click(); });
    connectCommand(Command2, [this] { Command2_Click(); });
    connectCommand(Command3, [this] { Command3_Click(); });
    setUpDesktopIntegration();
}

void CompareWindow::chooseInto(QLabel* label, const QString& title) {
    takeFile(label, dialogs_.ChooseFile(this, kAllFilesFilter, title));
}

void CompareWindow::takeFile(QLabel* label, const QString& path) {
    if (!path.isEmpty() && !namesPathExactly(path)) {
        dialogs_.ShowMessage(this, inexactPathText(path), MessageStyle::OkOnly);
    } else if (!path.isEmpty()) {
        label->setText(path);
        // A screen reader reads the path (the tip's plain text) after the side's name.
        setPlainToolTip(label, path);
    }
    jyouken();
}

void CompareWindow::Command1_Click() { chooseInto(Label1, QStringLiteral("比較対照①のファイルを選択")); }

void CompareWindow::Command2_Click() { chooseInto(Label2, QStringLiteral("比較対照②のファイルを選択")); }

void CompareWindow::jyouken() {
    if (!Label1->text().isEmpty() && !Label2->text().isEmpty()) Command3->setEnabled(true);
}

void CompareWindow::Command3_Click() {
    List1->clear();
    auto lines = std::make_shared<std::vector<std::u16string>>();
    // The cursor waits while the files are read; the caption stays.
    // The paths are read here: the work runs off this thread and touches no widget.
    const auto first = pathFromQString(Label1->text());
    const auto second = pathFromQString(Label2->text());
    const RunRequest request{QString(), RunKind::Comparison, pathToQString(second.filename()), {}};
    startFileOperation(
        this, dialogs_, request,
        [lines, first, second](const RunControl& control) { *lines = CompareFiles(first, second, control); },
        [this, lines](bool ended) {
            if (!ended) return;
            for (const auto& line : *lines) List1->addItem(fromU16(line));
            // The summing-up line is the last one; selecting it brings it into view.
            List1->setCurrentRow(List1->count() - 1);
            List1->scrollToItem(List1->currentItem());
        });
}

}  // namespace anshou
