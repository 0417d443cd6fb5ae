// SPDX-License-Identifier: MIT
#include "ui/compare_window/compare_window.hpp"

#include "core/files/compare_files.hpp"

#include "ui/adapters/file_error_text.hpp"
#include "ui/adapters/paths.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/shown_text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QTest>

#include <memory>

namespace anshou {

using testing::ScriptedDialogs;
using testing::TempDir;
using testing::waitForCommand;
using testing::writeBytes;

// Drives a real CompareWindow through its buttons and reads back its labels, list, focus and
// messages. Every test gets its own window, scratch folder and ScriptedDialogs; the script answers
// the file dialogs and records what the window asked and reported. A step goes the same way each
// time: queue an answer if one is needed, click, wait for the command to end, then read the
// controls. Tests that run a comparison write small files first, while those that only choose
// files use made-up paths.
class CompareWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows these two names: init() runs before and cleanup() after each test slot, and
    // again for each row of a test that has data.
    void init();
    void cleanup();

    void opensWithTheControlsInTheirPlaces();
    void focusStartsOnTheFirstButtonAndFollowsTheTabOrder();
    void choosesEachFileWithItsOwnTitle();
    // The _data suffix ties this slot to the one below: Qt Test calls it first to fill the table,
    // then runs the test once per row.
    void compareButtonWaitsForBothFiles_data();
    void compareButtonWaitsForBothFiles();
    void runListsTheLinesAndSelectsTheLast();
    void vanishedFileShowsTheReasonAndLeavesTheListEmpty();
    void pathsShowAsPlainText();
    void longPathsShowTheirEndsAndHoldTheWholePathInTheTip();
    void theStopLineFitsTheListsWidth();

private:
    template <typename T>
    T* control(const char* name) {
        // A control that is missing, or is not a T, ends the run in qFatal, so callers use the
        // result without a null check.
        return testing::control<T>(window_, name);
    }
    // An empty file stands for a cancelled dialog. The answer has to be queued before the click,
    // because the click is what opens the dialog.
    void choose(const char* button, const QString& file) {
        if (file.isEmpty()) dialogs_->queueCancel();
        else dialogs_->queueFile(file);
        control<QPushButton>(button)->click();
        waitForCommand();
    }
    QStringList listLines() {
        QStringList lines;
        auto* list = control<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    // The window is built on this object, so the window has to be gone before init() puts a new
    // one here.
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<TempDir> dir_;
    // Not an owner: it turns null when the window is deleted, which is how cleanup() can tell that
    // closing the window destroyed it.
    QPointer<CompareWindow> window_;
};

void CompareWindowTest::init() {
    dialogs_ = std::make_unique<ScriptedDialogs>();
    dir_ = std::make_unique<TempDir>();
    // No parent and no owning pointer: the window is freed by its own deletion after close().
    window_ = new CompareWindow(*dialogs_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void CompareWindowTest::cleanup() {
    if (window_) window_->close();  // deletes itself once events run
    // Carries out the pending deletions of all objects (the null receiver) at once. Without this
    // the window would still exist at the check below, since no event loop runs in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window_.isNull());
    QVERIFY(dialogs_->scriptConsumed());
}

void CompareWindowTest::opensWithTheControlsInTheirPlaces() {
    // The places below are twips divided by 15, valid at 96 dpi only.
    QCOMPARE(window_->logicalDpiY(), 96);
    QCOMPARE(window_->objectName(), QStringLiteral("Hikaku"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("照合"));
    // In twips this is 8490 by 2385: 566 × 15 and 159 × 15.
    QCOMPARE(window_->size(), QSize(566, 159));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());

    struct Label {
        const char* name;
        QRect place;
    };
    for (const Label& l : {Label{"Label1", {8, 8, 497, 17}}, Label{"Label2", {8, 40, 497, 17}}}) {
        auto* label = control<QLabel>(l.name);
        QCOMPARE(label->geometry(), l.place);
        QCOMPARE(label->text(), QString());
        QCOMPARE(label->frameShape(), QFrame::Panel);
        QCOMPARE(label->frameShadow(), QFrame::Sunken);
        QCOMPARE(label->lineWidth(), 1);
    }

    struct Button {
        const char* name;
        QString caption;
        bool enabled;
        QRect place;
    };
    // Command3 starts disabled because no file is chosen yet; compareButtonWaitsForBothFiles()
    // covers what enables it.
    const Button buttons[] = {
        {"Command1", QStringLiteral("読込"), true, {512, 4, 41, 25}},
        {"Command2", QStringLiteral("読込"), true, {512, 36, 41, 25}},
        {"Command3", QStringLiteral("照合開始"), false, {336, 112, 217, 33}},
    };
    for (const Button& b : buttons) {
        auto* button = control<QPushButton>(b.name);
        QCOMPARE(button->text(), b.caption);
        QCOMPARE(button->isEnabled(), b.enabled);
        QCOMPARE(button->geometry(), b.place);
        // Qt turns autoDefault on by itself for buttons in a dialog, and Enter can then press one
        // that the user did not pick.
        QCOMPARE(button->autoDefault(), false);
    }

    auto* list = control<QListWidget>("List1");
    QCOMPARE(list->geometry(), QRect(8, 72, 321, 76));
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->isEnabled(), true);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
}

void CompareWindowTest::focusStartsOnTheFirstButtonAndFollowsTheTabOrder() {
    // Until the window is active no widget has the keyboard focus, and the next check would
    // compare against null.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>("Command1"));

    writeBytes(dir_->file("a"), "a");
    // Command3 must be enabled to take part in the round, as Tab passes over disabled widgets.
    // That needs both sides chosen; the same file does for both.
    choose("Command1", dir_->qfile("a"));
    choose("Command2", dir_->qfile("a"));
    // Fixes the starting point, wherever the two choices left the focus.
    control<QPushButton>("Command1")->setFocus();
    // Each Tab goes to the widget that the previous one reached. Four steps lead back to Command1,
    // so the order is a closed ring, and Command3 comes before Command2 although it lies lower in
    // the window.
    for (const char* next : {"Command3", "Command2", "List1", "Command1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
}

void CompareWindowTest::choosesEachFileWithItsOwnTitle() {
    // Neither path exists: a choice alone shows the path in its label and needs no file behind it.
    choose("Command1", QStringLiteral("/x/one"));
    choose("Command2", QStringLiteral("/x/two"));
    // A failed QCOMPARE returns from the test, so the indexing below runs only when both calls
    // were recorded.
    QCOMPARE(dialogs_->fileCalls.size(), 2);
    QCOMPARE(dialogs_->fileCalls[0].filter, QStringLiteral("すべてのファイル|*.*"));
    QCOMPARE(dialogs_->fileCalls[0].title, QStringLiteral("比較対照①のファイルを選択"));
    QCOMPARE(dialogs_->fileCalls[1].filter, QStringLiteral("すべてのファイル|*.*"));
    QCOMPARE(dialogs_->fileCalls[1].title, QStringLiteral("比較対照②のファイルを選択"));
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("/x/one"));
    QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("/x/two"));
}

// Each step is "1:path" or "2:path" for a choice, "1:" or "2:" for a cancel.
void CompareWindowTest::compareButtonWaitsForBothFiles_data() {
    // The names and types of these columns must match the QFETCH lines of the test; Qt Test looks
    // them up by name at run time.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("first only") << QStringList{"1:/x/a"} << "/x/a"
                                << "" << false;
    QTest::newRow("second only") << QStringList{"2:/x/b"} << ""
                                 << "/x/b" << false;
    QTest::newRow("first cancelled") << QStringList{"1:", "2:/x/b"} << ""
                                     << "/x/b" << false;
    QTest::newRow("both") << QStringList{"2:/x/b", "1:/x/a"} << "/x/a"
                          << "/x/b" << true;
    // Once both paths are set, cancelling either dialog changes nothing: the labels keep /x/a and
    // /x/b and the button stays enabled.
    QTest::newRow("cancel keeps the path") << QStringList{"1:/x/a", "2:/x/b", "1:", "2:"} << "/x/a"
                                           << "/x/b" << true;
    QTest::newRow("replaced") << QStringList{"1:/x/a", "2:/x/b", "1:/x/c"} << "/x/c"
                              << "/x/b" << true;
}

void CompareWindowTest::compareButtonWaitsForBothFiles() {
    QFETCH(QStringList, steps);
    QFETCH(QString, label1);
    QFETCH(QString, label2);
    QFETCH(bool, enabled);
    // "2:/x/b" clicks Command2 with "/x/b", the text from index 2 on. "1:" leaves an empty rest,
    // which choose() turns into a cancel.
    for (const QString& step : steps) choose(step.startsWith(u'1') ? "Command1" : "Command2", step.mid(2));
    QCOMPARE(control<QLabel>("Label1")->text(), label1);
    QCOMPARE(control<QLabel>("Label2")->text(), label2);
    QCOMPARE(control<QPushButton>("Command3")->isEnabled(), enabled);
}

void CompareWindowTest::runListsTheLinesAndSelectsTheLast() {
    writeBytes(dir_->file("one"), "\x41\x42\x43");
    writeBytes(dir_->file("two"), "\x41\x58");
    choose("Command1", dir_->qfile("one"));
    choose("Command2", dir_->qfile("two"));
    // The files hold 41 42 43 and 41 58. Byte 1 agrees and gives no line, byte 2 differs, and byte
    // 3 exists only in the first file, so the shorter side shows as 00. Positions count from 1,
    // and the closing line gives the number of lines above it.
    const QStringList expected{QStringLiteral("Id 000002 : 42 - 58"), QStringLiteral("Id 000003 : 43 - 00"),
                               QStringLiteral("2 件のデータが見つかりました。")};
    auto* list = control<QListWidget>("List1");
    for (int run = 0; run < 2; ++run) {  // a second run starts from an empty list
        control<QPushButton>("Command3")->click();
        waitForCommand();
        QCOMPARE(listLines(), expected);
        // Row 2 is the closing line, the last of the three.
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
    }
    QCOMPARE(window_->windowTitle(), QStringLiteral("照合"));
    // An override cursor covers the whole application, so a run must not leave one behind.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(dialogs_->messages.isEmpty());
}

void CompareWindowTest::vanishedFileShowsTheReasonAndLeavesTheListEmpty() {
    writeBytes(dir_->file("one"), "abc");
    writeBytes(dir_->file("two"), "abd");
    choose("Command1", dir_->qfile("one"));
    choose("Command2", dir_->qfile("two"));
    control<QPushButton>("Command3")->click();
    waitForCommand();
    // One line for c against d and the closing line. The list has to hold something here, or the
    // empty list below would not show that the failed run cleared it.
    QCOMPARE(listLines().size(), 2);

    std::filesystem::remove(dir_->file("two"));
    control<QPushButton>("Command3")->click();
    waitForCommand();
    QCOMPARE(listLines(), QStringList());
    QCOMPARE(dialogs_->messages.size(), 1);
    // Builds the error that opening the removed file gives and words it with fileErrorText(), so
    // the test does not repeat the message itself.
    const FileError missing(FileOp::Open, pathFromQString(dir_->qfile("two")), ENOENT);
    QCOMPARE(dialogs_->messages[0].text, fileErrorText(missing));
    QCOMPARE(dialogs_->messages[0].style, MessageStyle::OkOnly);
    QCOMPARE(dialogs_->messages[0].title, QString());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The window stays usable: the next run with the file back works.
    writeBytes(dir_->file("two"), "abc");
    control<QPushButton>("Command3")->click();
    waitForCommand();
    // Both files hold abc now, so the only line is the one for no differences.
    QCOMPARE(listLines(), QStringList{QStringLiteral("条件に合うデータがありませんでした。")});
}

void CompareWindowTest::pathsShowAsPlainText() {
    // A QLabel that guesses its format would take these tags for markup and hide them, and would
    // draw the &amp; of the second path as a bare ampersand.
    const QString first = QStringLiteral("/tmp/<h1>x</h1>/a");
    const QString second = QStringLiteral("/tmp/<b>y</b> &amp;/b");
    choose("Command1", first);
    choose("Command2", second);
    // A screen reader names the sides ① and ②; without that name it reads
    // the text the label draws.
    for (const char* side : {"Label1", "Label2"}) control<QLabel>(side)->setAccessibleName(QString());
    QCOMPARE(testing::shownText(control<QLabel>("Label1")), first);
    QCOMPARE(testing::shownText(control<QLabel>("Label2")), second);
}

// Two files deep in one folder differ only at the end of their paths.
void CompareWindowTest::longPathsShowTheirEndsAndHoldTheWholePathInTheTip() {
    const QString folder =
        QStringLiteral("/home/user/とても長いフォルダーの名前/2026年度/第三四半期/報告書の下書き/控え");
    const QString first = folder + QStringLiteral("/報告書（古い版）.txt");
    const QString second = folder + QStringLiteral("/報告書.txt");
    choose("Command1", first);
    choose("Command2", second);
    for (const auto& [side, path] : {std::pair{"Label1", first}, std::pair{"Label2", second}}) {
        auto* label = control<QLabel>(side);
        QCOMPARE(label->text(), path);
        // Makes sure the path really is too wide for the label; otherwise the checks on alignment
        // and tip would prove nothing about cut text.
        QVERIFY(label->fontMetrics().horizontalAdvance(path) > label->contentsRect().width());
        // Right-aligned, a QLabel draws the text's end and cuts its start.
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The tip shows the whole path, on lines broken where they are full.
        QCOMPARE(testing::shownToolTipUnbroken(label), path);
        // Assistive tools get the whole path as the description too, not only the part that is
        // drawn.
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Description), path);
    }
}

// A run that was stopped ends on a line wider than the list: it wraps, so no
// horizontal scroll bar comes to hide a line.
void CompareWindowTest::theStopLineFitsTheListsWidth() {
    auto* list = control<QListWidget>("List1");
    const QString stopLine = QString::fromUtf16(kStoppedLine);
    // The test means something only while the line is wider than the list, which depends on the
    // font.
    QVERIFY(list->fontMetrics().horizontalAdvance(stopLine) > list->viewport()->width());
    // The lines are added by hand, without a run, so this covers the list's layout and not the
    // stopping itself.
    list->addItem(QStringLiteral("Id 000012 : 65 - 45"));
    list->addItem(stopLine);
    list->setCurrentRow(1);
    // Lets the list lay out its new items and settle its scroll bars before their geometry is
    // read.
    QApplication::processEvents();
    QCOMPARE(list->item(1)->text(), stopLine);
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    const QRect line = list->visualItemRect(list->item(1));
    QVERIFY(line.width() <= list->viewport()->width());
    // Over two lines at least, every word of it inside the list.
    QVERIFY(line.height() >= 2 * list->fontMetrics().height());
    QVERIFY(list->viewport()->rect().contains(line));
}

}  // namespace anshou

// Supplies a main() that creates the QApplication and runs the private slots. The .moc file below
// has to follow the class, since it holds the meta-object code for a Q_OBJECT class defined in a
// source file.
QTEST_MAIN(anshou::CompareWindowTest)
#include "compare_window_test.moc"
