// SPDX-License-Identifier: MIT
// The real dialogs: what the windows pass reaches Qt's file dialog and
// message box, and what the user does there comes back.

#include "ui/dialogs/dialog_language.hpp"
#include "ui/dialogs/qt_dialog_service.hpp"
#include "tests/support/file_dialog_choice.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/when_shown.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QUrl>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

using namespace anshou;
using namespace anshou::testing;

// Runs the dialogs of QtDialogService for real and checks both what Qt was given and what the
// caller gets back. ChooseFile and ShowMessage return only once their dialog has ended, so a test
// first arranges a callback, then makes the call. The callback copies what it sees into the test's
// locals and ends the dialog; the checks on those locals follow the call. initTestCase sets up the
// settings folder and the Japanese texts that the later tests run with. The working folder and
// HOME belong to the whole process, so a test that changes one puts it back before its first
// check.
class QtDialogServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsHome;

private slots:
    // Qt Test runs this once, before the first test function.
    void initTestCase() {
        // The file dialog keeps its column widths in the user's settings:
        // start from none, as a new user does.
        QVERIFY(settingsHome.isValid());
        // Must come before the first file dialog, which would otherwise take its settings from the
        // real user's folder. The temporary folder is a member so that it outlives the test
        // functions.
        qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
        // As the program does: Qt's dialogs in Japanese.
        QVERIFY(installJapaneseDialogTexts());
    }

    void fileTypeWordsQtLeavesInEnglishAreJapanese() {
        TempDir dir;
        const QFileIconProvider provider;
        // An empty name gives the temporary folder itself. The words come from Qt's translation
        // lookup, so they depend on the texts installed in initTestCase.
        QCOMPARE(provider.type(QFileInfo(dir.qfile(QString()))), QStringLiteral("フォルダ"));
        QCOMPARE(provider.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("ドライブ"));
    }

    // Qt runs test functions in the order they are declared. This one relies on the dialog opening
    // in the working folder, so it has to stay ahead of the tests that accept a file.
    void theFileDialogShowsEveryColumnWhole() {
        TempDir dir;
        std::filesystem::create_directory(dir.file("フォルダーの名前"));
        writeBytes(dir.file("notes.txt"), "x");
        // A large size (a sparse file) has the longest size text.
        writeBytes(dir.file("large.bin"), "");
        // 1023 MiB plus 10 MiB is 1,083,179,008 bytes, about 1.01 GiB. Each step of the product
        // still fits in an int.
        std::filesystem::resize_file(dir.file("large.bin"), 1023 * 1024 * 1024 + 1000 * 1024 * 1024 / 100);
        const std::filesystem::path before = std::filesystem::current_path();
        // ChooseFile takes no folder, so the working folder is how the test points the dialog at
        // its three entries.
        std::filesystem::current_path(dir.path());
        QStringList cut;
        QSize size;
        QRect screen;
        int rows = 0;
        // The folder is read in the background: measure once its three entries show.
        QTimer poll;
        // Counts polls with the dialog up but fewer than three rows. The 250th, about 5 seconds in
        // at 20 ms each, measures whatever is there and closes the dialog, so a folder that never
        // fills fails the row check instead of hanging the test.
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // "treeView" is the object name inside Qt's own dialog; a native dialog would have no
            // such child.
            auto* tree = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!tree || !dialog->isVisible()) return;
            rows = tree->model()->rowCount(tree->rootIndex());
            if (rows < 3 && ++tries < 250) return;
            poll.stop();
            const QFontMetrics metrics(tree->font());
            // Columns 1 to 3 are size, type and date; the name in column 0 is not measured.
            for (int row = 0; row < rows; ++row)
                for (int column = 1; column <= 3; ++column) {
                    const QString text =
                        tree->model()->index(row, column, tree->rootIndex()).data().toString();
                    // One average character is allowed for the cell's margins: a text of 90 pixels
                    // with an average of 8 needs 98, so a section of 95 counts as cut.
                    if (metrics.horizontalAdvance(text) + metrics.averageCharWidth() >
                        tree->header()->sectionSize(column))
                        cut << text;
                }
            size = dialog->size();
            screen = dialog->screen()->availableGeometry();
            dialog->reject();
        });
        // Started before ChooseFile, whose event loop is what delivers the timeouts.
        poll.start(20);
        QtDialogService service;
        service.ChooseFile(nullptr, QStringLiteral("全てのファイル|*.*"), QStringLiteral("ﾌｧｲﾙを選択"));
        // Restored ahead of the checks, because a failing QCOMPARE or QVERIFY returns from the
        // function at once.
        std::filesystem::current_path(before);
        QCOMPARE(rows, 3);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", ")));
        QVERIFY(size.width() <= screen.width() && size.height() <= screen.height());
    }

    void messageBoxesLeaveRoomForTheirTitle() {
        int width = 0, titleWidth = 0, titleHeight = 0;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            // Title bars draw the title in a larger bold font.
            QFont font = box->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.2);
            titleWidth = QFontMetrics(font).horizontalAdvance(box->windowTitle());
            titleHeight = QFontMetrics(font).height();
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        QtDialogService service;
        // A text of one character cannot widen the box by itself, so the width measured is the
        // room made for the title. With a title 100 pixels wide and 20 high, the box must be at
        // least 100 + 4 * 1.5 * 20 = 220 wide.
        service.ShowMessage(nullptr, QStringLiteral("了"), MessageStyle::OkOnly);
        // The title, beside an icon and three buttons about as wide as the title bar is high.
        QVERIFY2(width >= titleWidth + 4 * 1.5 * titleHeight, qPrintable(QString::number(width)));
    }

    void filtersBecomeQtNameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // In Qt a pattern of *.* matches only names that contain a dot, hence the plain *.
        QTest::newRow("all files offer names without a dot") << "全てのファイル|*.*"
                                                             << "全てのファイル (*)";
        // The label has parentheses of its own; they stay, and the pattern goes in a second pair
        // after them.
        QTest::newRow("question files") << "問題ファイル(.mon)|*.mon"
                                        << "問題ファイル(.mon) (*.mon)";
    }
    void filtersBecomeQtNameFilters() {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtDialogService::toQtNameFilter(filter), qt);
    }

    void chooseFilePassesFilterAndTitleAndReturnsTheChoice() {
        TempDir dir;
        // A name that a filter left as *.* would not match.
        writeBytes(dir.file("no-dot"), "x");
        const QString wanted = dir.qfile(QStringLiteral("no-dot"));
        QString seenTitle;
        QStringList seenFilters;
        bool existingOnly = false;
        bool ownDialog = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            seenTitle = dialog->windowTitle();
            seenFilters = dialog->nameFilters();
            existingOnly = dialog->fileMode() == QFileDialog::ExistingFile;
            // The other tests look up children of Qt's own dialog by name, which works only while
            // the native one is off.
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            chooseInFileDialog(dialog, wanted);
        });
        QtDialogService service;
        const QString chosen =
            service.ChooseFile(nullptr, QStringLiteral("全てのファイル|*.*"), QStringLiteral("ﾌｧｲﾙを選択"));
        QCOMPARE(chosen, wanted);
        QCOMPARE(seenTitle, QStringLiteral("ﾌｧｲﾙを選択"));
        QCOMPARE(seenFilters, QStringList{QStringLiteral("全てのファイル (*)")});
        QVERIFY(existingOnly);
        QVERIFY(ownDialog);
    }

    void theFilterShowsOnceAndTheSidebarHasTheUsersFolders_data() {
        QTest::addColumn<QStringList>("folders");  // made in the home folder
        QTest::newRow("Desktop and Documents") << QStringList{"Desktop", "Documents"};
        QTest::newRow("Documents only") << QStringList{"Documents"};
    }
    void theFilterShowsOnceAndTheSidebarHasTheUsersFolders() {
        QFETCH(QStringList, folders);
        TempDir home;
        for (const QString& folder : folders)
            std::filesystem::create_directory(home.file(folder.toStdString()));
        const QByteArray homeBefore = qgetenv("HOME");
        // Stands in for the user's home, so the sidebar depends only on the folders made above.
        qputenv("HOME", QFile::encodeName(home.qfile(QString())));
        QStringList shownFilters;
        QList<QUrl> sidebar;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // If the combo box is not found the list stays empty and the comparison below fails,
            // rather than the callback crashing.
            for (int i = 0; types && i < types->count(); ++i) shownFilters << types->itemText(i);
            sidebar = dialog->sidebarUrls();
            dialog->reject();
        });
        QtDialogService service;
        service.ChooseFile(nullptr, QStringLiteral("問題ファイル(.mon)|*.mon"), QStringLiteral("ﾌｧｲﾙを選択"));
        qputenv("HOME", homeBefore);
        // Shown without the pattern that toQtNameFilter appends: the label alone, not
        // "問題ファイル(.mon) (*.mon)".
        QCOMPARE(shownFilters, QStringList{QStringLiteral("問題ファイル(.mon)")});
        // The expected order is the computer ("file:"), the home, then the folders in the order of
        // the row. cleanPath drops a trailing slash, which would make the URLs differ.
        QList<QUrl> expected{QUrl(QStringLiteral("file:")),
                             QUrl::fromLocalFile(QDir::cleanPath(home.qfile(QString())))};
        for (const QString& folder : folders) expected << QUrl::fromLocalFile(home.qfile(folder));
        // Then any folder added before that still exists.
        QCOMPARE(sidebar.mid(0, expected.size()), expected);
        // With "Documents only" this shows that a missing Desktop is not listed; in the other row,
        // that it is not listed twice.
        QVERIFY(!sidebar.mid(expected.size())
                     .contains(QUrl::fromLocalFile(home.qfile(QStringLiteral("Desktop")))));
    }

    void aCancelledChoiceIsEmpty() {
        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QtDialogService service;
        QCOMPARE(service.ChooseFile(nullptr, QStringLiteral("問題ファイル(.mon)|*.mon"),
                                    QStringLiteral("ﾌｧｲﾙを選択")),
                 QString());
    }

    void messageBoxesShowTheirStyleAndReturnTheButton_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("press");  // QMessageBox::StandardButton
        QTest::addColumn<int>("answer");
        // An empty title stands for the application's own, 暗証問題, checked below.
        QTest::newRow("ok only, application title")
            << int(MessageStyle::OkOnly) << "" << int(QMessageBox::Ok) << int(kAnswerOk);
        QTest::newRow("yes") << int(MessageStyle::YesNoCritical) << "ファイルの抹殺" << int(QMessageBox::Yes)
                             << int(kAnswerYes);
        QTest::newRow("no") << int(MessageStyle::YesNoCritical) << "ファイルの抹殺" << int(QMessageBox::No)
                            << int(kAnswerNo);
    }
    void messageBoxesShowTheirStyleAndReturnTheButton() {
        QFETCH(int, style);
        QFETCH(QString, title);
        QFETCH(int, press);
        QFETCH(int, answer);
        const bool yesNo = style == int(MessageStyle::YesNoCritical);
        QString seenTitle, seenText;
        // Starts as an icon that neither style expects, so a callback that never ran cannot pass
        // the check.
        QMessageBox::Icon seenIcon = QMessageBox::Information;
        QMessageBox::StandardButtons seenButtons;
        QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenDefault = box->standardButton(box->defaultButton());
            // The click ends the box, so everything must be read before it.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        QtDialogService service;
        const QString text = QStringLiteral("一行目を完全に削除します\n復元できませんがよろしいですか？");
        QCOMPARE(service.ShowMessage(nullptr, text, MessageStyle(style), title), answer);
        QCOMPARE(seenText, text);
        QCOMPARE(seenTitle, title.isEmpty() ? QStringLiteral("暗証問題") : title);
        QCOMPARE(seenIcon, yesNo ? QMessageBox::Critical : QMessageBox::NoIcon);
        QCOMPARE(seenButtons,
                 yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok));
        // いいえ is the default, so pressing Enter unread does not confirm a deletion.
        if (yesNo) QCOMPARE(seenDefault, QMessageBox::No);
    }
};

QTEST_MAIN(QtDialogServiceTest)
#include "qt_dialog_service_test.moc"
