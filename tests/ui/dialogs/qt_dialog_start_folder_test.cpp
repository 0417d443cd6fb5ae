// SPDX-License-Identifier: MIT
// The file dialog's first folder. A program of its own: Qt opens a dialog
// where the last accepted one ended, and only the first in the working folder.

#include "ui/dialogs/qt_dialog_service.hpp"
#include "tests/support/temp_dir.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>

using namespace anshou;
using namespace anshou::testing;

class QtDialogStartFolderTest : public QObject {
    Q_OBJECT

private slots:
    // Started in a folder whose name is not UTF-8, Qt's text of it names
    // another folder (U+FFFD for the stray byte); the dialog must not open
    // that one, here planted with a file in it.
    void aWorkingFolderWithoutAnExactNameIsNotWhereTheDialogOpens() {
        TempDir dir;
        const std::filesystem::path odd = dir.path() / "odd\xff";
        std::filesystem::create_directory(odd);
        const std::filesystem::path planted = dir.path() / "odd\xEF\xBF\xBD";
        std::filesystem::create_directory(planted);
        writeBytes(planted / "planted.txt", "x");
        const auto earlier = std::filesystem::current_path();
        std::filesystem::current_path(odd);
        QString opened;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            opened = dialog->directory().absolutePath();
            dialog->reject();
        });
        QtDialogService service;
        service.ChooseFile(nullptr, QStringLiteral("全てのファイル|*.*"), QStringLiteral("ﾌｧｲﾙを選択"));
        std::filesystem::current_path(earlier);
        QVERIFY(!opened.isEmpty());
        QVERIFY2(QFile::encodeName(opened).toStdString() != planted.string(), qPrintable(opened));
    }
};

QTEST_MAIN(QtDialogStartFolderTest)
#include "qt_dialog_start_folder_test.moc"
