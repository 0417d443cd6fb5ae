// SPDX-License-Identifier: MIT
// The file dialog's history lasts for the session: a real dialog run writes
// nothing under the home (Qt would keep the folders of the chosen files in
// QtProject.conf), reads nothing that another program left there, and the
// next dialog of the same session still offers the folders visited.

#include "ui/dialogs/qt_dialog_service.hpp"
#include "tests/support/file_dialog_choice.hpp"
#include "tests/support/temp_dir.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Every file under folder with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) found[entry.path().string()] = readBytes(entry.path());
    return found;
}

// Acts on the file dialog once it is up, from the event loop.
void whenDialogUp(std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        act(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    });
}

}  // namespace

class QtDialogHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void theHistoryStaysInTheSession() {
        const fs::path home = QDir::homePath().toStdString();
        const fs::path config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
        QVERIFY(!config.empty());
        // Left by another program: never read, never changed.
        fs::create_directories(config);
        writeBytes(config / "QtProject.conf",
                   "[FileDialog]\nhistory=file:///planted\nlastVisited=file:///planted\n");
        const auto before = filesUnder(home);

        TempDir dir;
        fs::create_directory(dir.file("secret"));
        writeBytes(dir.file("secret") / "plan.txt", "x");
        const QString folder = dir.qfile(QStringLiteral("secret"));
        QtDialogService service;
        QStringList firstHistory;
        whenDialogUp([&](QFileDialog& dialog) {
            firstHistory = dialog.history();
            dialog.setDirectory(folder);
            chooseInFileDialog(&dialog, folder + QStringLiteral("/plan.txt"));
        });
        QCOMPARE(
            service.ChooseFile(nullptr, QStringLiteral("全てのファイル|*.*"), QStringLiteral("ﾌｧｲﾙを選択")),
            folder + QStringLiteral("/plan.txt"));
        QVERIFY2(!firstHistory.join(u'|').contains(QStringLiteral("planted")),
                 qPrintable(firstHistory.join(u'|')));
        QCOMPARE(filesUnder(home), before);

        QStringList secondHistory;
        whenDialogUp([&](QFileDialog& dialog) {
            secondHistory = dialog.history();
            dialog.reject();
        });
        service.ChooseFile(nullptr, QStringLiteral("全てのファイル|*.*"), QStringLiteral("ﾌｧｲﾙを選択"));
        QVERIFY2(secondHistory.contains(folder), qPrintable(secondHistory.join(u'|')));
        QCOMPARE(filesUnder(home), before);
    }
};

QTEST_MAIN(QtDialogHistoryTest)
#include "qt_dialog_history_test.moc"
