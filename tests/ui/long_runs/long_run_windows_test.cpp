// SPDX-License-Identifier: MIT
// Runs that last long enough to watch, through the real windows: the
// progress dialog, キャンセル, input while a run is under way, and a close
// request in the middle of a run. SlowFile makes a run of a few MiB last
// about a second.

#include "core/cipher/answer_key.hpp"
#include "core/files/compare_files.hpp"
#include "ui/compare_window/compare_window.hpp"
#include "ui/run/file_operation.hpp"
#include "core/files/encode_run.hpp"
#include "tests/support/folder_contents.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "tests/support/run_clock.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/slow_io.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// 24 blocks at 60 ms a block: about 1.5 s, three times the dialog's delay.
constexpr std::size_t kLongFileSize = 24 * kMiB;
constexpr auto kPausePerBlock = 60ms;

QProgressDialog* shownProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Watches for the progress dialog while a click runs its command (the click
// returns only when the run has ended), and acts on it once it is up. The
// dialog is seen when it is shown, however briefly, not by looking now and
// then, so a dialog that should not appear cannot slip by unseen.
class DialogWatch : public QObject {
public:
    explicit DialogWatch(std::function<void(QProgressDialog&)> act = {}) : act_(std::move(act)) {
        QApplication::instance()->installEventFilter(this);
    }
    ~DialogWatch() override { QApplication::instance()->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && !seen_) {
            seen_ = true;
            // Acted on from the event loop, not from inside the show.
            if (act_) QTimer::singleShot(0, dialog, [this, dialog] { act_(*dialog); });
        }
        return false;
    }

private:
    std::function<void(QProgressDialog&)> act_;
    bool seen_ = false;
};

int percentShown(QProgressDialog& dialog) {
    auto* bar = dialog.findChild<QProgressBar*>();
    return bar ? bar->value() * 100 / bar->maximum() : -1;
}

QPushButton* cancelButton(QProgressDialog& dialog) { return dialog.findChild<QPushButton*>(); }

// Waits, inside the run, until the bar has moved, then presses キャンセル;
// the bar stays where it was.
void cancelOnceMoving(QProgressDialog& dialog) {
    QTRY_VERIFY(percentShown(dialog) > 0);
    QPushButton* button = cancelButton(dialog);
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("キャンセル"));
    QTest::mouseClick(button, Qt::LeftButton);
    const int percent = percentShown(dialog);
    QVERIFY(dialog.labelText().startsWith(QStringLiteral("キャンセルしています・・・")));
    QPointer<QProgressDialog> alive(&dialog);
    QTest::qWait(300);
    if (alive) QCOMPARE(percentShown(dialog), percent);
}

// An accessibility client's Press, as screen readers and voice control make it.
void pressThroughAccessibility(QPushButton* button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press is an animated click: it lands when the button comes up.
    QTRY_VERIFY(!button->isDown());
}

// A close request through the window system, as the close box sends it:
// Qt's own checks (a window blocked by a modal one) come first.
void closeThroughWindowSystem(QWidget* window) {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle());
}

const std::vector<QuestionEntry> kEntries = {{u"好きな色は？", u"あお"}, {u"q2", u"b"}};

}  // namespace

class LongRunWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TempDir> dir;

    // A main window with a file chosen and one entry in its list.
    std::unique_ptr<MainWindow> mainWindowFor(const QString& chosen) {
        auto window = std::make_unique<MainWindow>(*dialogs, ChildWindowFactories{});
        window->show();
        dialogs->queueFile(chosen);
        click(window.get(), "Command1");
        control<QLineEdit>(window.get(), "Text1")->setText(QStringLiteral("問い"));
        control<QLineEdit>(window.get(), "Text2")->setText(QStringLiteral("答え"));
        click(window.get(), "Command2");
        return window;
    }

    // A main window whose "ファイルの抹殺" will choose a long victim and
    // confirm it.
    std::unique_ptr<MainWindow> mainWindowObliterating(const QString& victim) {
        writeBytes(pathFromQString(victim), std::string(kLongFileSize, 'x'));
        auto window = std::make_unique<MainWindow>(*dialogs, ChildWindowFactories{});
        window->show();
        dialogs->queueFile(victim);
        dialogs->queueAnswer(kAnswerYes);
        return window;
    }

    // An encoded pair of a long file, and a restoration window that has
    // walked its questions with the right answers.
    QPointer<RestoreWindow> restoreWindowFor(const fs::path& original) {
        EncodeFile(original, kEntries, *BuildAnswerKey(joinAnswers(kEntries)));
        auto* window = new RestoreWindow(*dialogs);
        window->show();
        dialogs->queueFile(pathToQString(original) + QStringLiteral(".mon"));
        click(window, "Command1");
        for (const auto& entry : kEntries) {
            control<QLineEdit>(window, "Text1")->setText(QString::fromStdU16String(entry.answer));
            click(window, "Command2");
        }
        return window;
    }

private slots:
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        dir = std::make_unique<TempDir>();
    }

    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets()) delete widget;
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
    }

    void shortRunShowsNoDialog() {
        writeBytes(dir->file("small.txt"), "abc");
        auto window = mainWindowFor(dir->qfile(QStringLiteral("small.txt")));
        // However long the flush takes on a loaded machine, the run's clock
        // stays short of the dialog's delay.
        TestRunClock clock;
        clock.advance(499ms);
        DialogWatch watch;
        click(window.get(), "Command4");
        QVERIFY(!watch.seen());
        QCOMPARE(dialogs->takeMessages().back().text, QStringLiteral("正常終了しました。"));
    }

    void encodingShowsProgressTakesNoInputAndCancels() {
        const std::string original = randomBytes(kLongFileSize, 1);
        writeBytes(dir->file("big.bin"), original);
        writeBytes(dir->file("other.bin"), "dropped during the run");
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        dialogs->takeMessages();
        auto* question = control<QLineEdit>(window.get(), "Text1");
        auto* answer = control<QLineEdit>(window.get(), "Text2");
        question->setText(QStringLiteral("下書き"));
        answer->setText(QStringLiteral("答え"));

        // Slower than the others: the run outlasts the animated presses below.
        SlowFile slow(dir->file("big.bin"), 4 * kPausePerBlock);
        QString captionDuringRun;
        DialogWatch watch([&](QProgressDialog& dialog) {
            captionDuringRun = window->windowTitle();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("暗証化"));
            // What, which file, and how much of it, in the file dialog's units.
            const QStringList label = dialog.labelText().split(u'\n');
            QCOMPARE(label.value(0), QStringLiteral("ファイルを暗証化しています。"));
            QCOMPARE(label.value(1), QStringLiteral("「big.bin」"));
            QVERIFY2(
                label.value(2).endsWith(QStringLiteral(" / ") + QLocale().formattedDataSize(kLongFileSize)),
                qPrintable(label.value(2)));
            // The dialog took no focus and has no button that Enter or Space presses unasked.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(!focus || !dialog.isAncestorOf(focus));
            QVERIFY(!cancelButton(dialog)->isDefault() && !cancelButton(dialog)->autoDefault());
            QTest::keyClick(window.get(), Qt::Key_Space);
            QTest::keyClick(window.get(), Qt::Key_Return);
            QVERIFY(!dialog.labelText().startsWith(QStringLiteral("キャンセル")));
            // No second command starts, not even through the accessibility tree.
            pressThroughAccessibility(control<QPushButton>(window.get(), "Command4"));
            pressThroughAccessibility(control<QPushButton>(window.get(), "Command7"));
            pressThroughAccessibility(control<QPushButton>(window.get(), "Command1"));
            // Clicks and typing meant for the window go nowhere while it runs.
            press(window.get(), "Command2");
            press(window.get(), "Command1");
            QCOMPARE(dialogs->fileCalls.size(), 1);
            QTest::keyClicks(question, QStringLiteral("x"));
            // Nor does a file dropped on it from a file manager.
            QMimeData dragged;
            dragged.setUrls({QUrl::fromLocalFile(dir->qfile(QStringLiteral("other.bin")))});
            const QPoint middle(window->width() / 2, window->height() / 2);
            QDragEnterEvent enter(middle, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &enter);
            QDropEvent drop(QPointF(middle), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &drop);
            QVERIFY(!enter.isAccepted());
            QVERIFY(window->isEnabled());
            cancelOnceMoving(dialog);
        });
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        QCOMPARE(captionDuringRun, QStringLiteral("暗証問題　　　暗証化処理中・・・"));
        QCOMPARE(window->windowTitle(), QStringLiteral("暗証問題"));
        QVERIFY(!shownProgressDialog());
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("暗証化をキャンセルしました。"));
        QCOMPARE(dialogs->fileCalls.size(), 1);  // only the choice before the run
        QCOMPARE(control<QListWidget>(window.get(), "List1")->count(), 1);
        QCOMPARE(question->text(), QStringLiteral("下書き"));
        QCOMPARE(answer->text(), QStringLiteral("答え"));
        QCOMPARE(control<QLabel>(window.get(), "Label1")->text(), dir->qfile(QStringLiteral("big.bin")));

        // No encoded file, whole or partial, and nothing else beside.
        const auto files = folderContents(dir->path());
        QCOMPARE(files.at("big.bin"), original);
        for (const auto& [name, bytes] : files)
            QVERIFY2(name == "big.bin" || name == "big.bin.mon" || name == "other.bin", name.c_str());

        // The window takes input again.
        click(window.get(), "Command2");
        QCOMPARE(control<QListWidget>(window.get(), "List1")->count(), 2);
    }

    void restorationCancelLeavesTheTargetAsItWas() {
        const fs::path original = dir->file("report.bin");
        writeBytes(original, randomBytes(kLongFileSize, 2));
        QPointer<RestoreWindow> window = restoreWindowFor(original);
        writeBytes(original, "the file at the target before the run");
        const auto before = folderContents(dir->path());

        SlowFile slow(dir->file("report.bin.qu1"), kPausePerBlock);
        TestRunClock clock;
        DialogWatch watch([&](QProgressDialog& dialog) {
            QVERIFY(dialog.labelText().startsWith(
                QStringLiteral("ファイルを復元しています。\n「report.bin.qu1」")));
            QTRY_VERIFY(percentShown(dialog) > 0);
            QVERIFY(!dialog.labelText().contains(QStringLiteral("残り")));
            // A few seconds in, the time left can be told.
            clock.advance(3000ms);
            QTRY_VERIFY(dialog.labelText().contains(QStringLiteral("残り約 ")));
            // Escape in the window cancels as the button does; the dialog has no focus to take it.
            QTest::keyClick(window, Qt::Key_Escape);
        });
        // To replace the file at the target; the run starts once it is answered,
        // and its clock passes the dialog's delay.
        dialogs->queueChoice(0, [&] { QTimer::singleShot(0, [&] { clock.advance(500ms); }); });
        click(window, "Command3");

        QVERIFY(watch.seen());
        QCOMPARE(folderContents(dir->path()), before);  // no working file left either
        QCOMPARE(dialogs->choiceCalls.size(), 1);
        QCOMPARE(dialogs->choiceCalls[0].question.buttons[0], QStringLiteral("置き換える"));
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("復元をキャンセルしました。"));
        QCOMPARE(window->windowTitle(), QStringLiteral("復元"));
        QVERIFY(control<QPushButton>(window, "Command3")->isEnabled());
    }

    void comparisonCancelListsTheLinesFoundSoFar() {
        std::string one = randomBytes(kLongFileSize, 3);
        std::string two = one;
        for (std::size_t position : {0u, 7u, 4095u}) two[position] = static_cast<char>(~two[position]);
        writeBytes(dir->file("one.bin"), one);
        writeBytes(dir->file("two.bin"), two);
        // The same differences in a short pair give the expected lines.
        writeBytes(dir->file("a"), one.substr(0, 4096));
        writeBytes(dir->file("b"), two.substr(0, 4096));
        auto expected = CompareFiles(dir->file("a"), dir->file("b"));
        expected.back() = kStoppedLine;  // the count line gives way to the stopped line
        QStringList expectedLines;
        for (const auto& line : expected) expectedLines << QString::fromStdU16String(line);
        QCOMPARE(expectedLines.size(), 4);

        QPointer<CompareWindow> window = new CompareWindow(*dialogs);
        window->show();
        dialogs->queueFile(dir->qfile(QStringLiteral("one.bin")));
        click(window, "Command1");
        dialogs->queueFile(dir->qfile(QStringLiteral("two.bin")));
        click(window, "Command2");

        SlowFile slow(dir->file("two.bin"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog& dialog) {
            QVERIFY(dialog.labelText().startsWith(QStringLiteral("ファイルを照合しています。\n「two.bin」")));
            cancelOnceMoving(dialog);
        });
        click(window, "Command3");

        QVERIFY(watch.seen());
        auto* list = control<QListWidget>(window, "List1");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        QCOMPARE(lines, expectedLines);
        QCOMPARE(list->currentRow(), 3);
        QVERIFY(dialogs->messages.isEmpty());
    }

    void obliterationShowsProgressButCannotBeStopped() {
        const QString victim = dir->qfile(QStringLiteral("victim.bin"));
        auto window = mainWindowObliterating(victim);
        SlowFile slow(pathFromQString(victim), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog& dialog) {
            QVERIFY(!cancelButton(dialog));
            QVERIFY(dialog.labelText().contains(QStringLiteral("途中で止めることはできません")));
            // Neither Escape nor the dialog's close box stops it or hides the dialog.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            closeAsWindowManager(&dialog);
            QVERIFY(dialog.isVisible());
        });
        click(window.get(), "Command7");

        QVERIFY(watch.seen());
        QVERIFY(!fs::exists(pathFromQString(victim)));
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, victim + QStringLiteral("を削除しました。"));
    }

    void closingTheMainWindowDuringEncodingCancelsThenCloses() {
        writeBytes(dir->file("big.bin"), randomBytes(kLongFileSize, 4));
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        SlowFile slow(dir->file("big.bin"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) {
            closeAsWindowManager(window.get());
            // The window stays until the run has stopped.
            QVERIFY(window->isVisible());
        });
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(dialogs->messages.isEmpty());
        QVERIFY(!fs::exists(dir->file("big.bin.qu1")));
    }

    void closingTheRestorationWindowDuringARunCancelsThenCloses() {
        const fs::path original = dir->file("report.bin");
        writeBytes(original, randomBytes(kLongFileSize, 5));
        QPointer<RestoreWindow> window = restoreWindowFor(original);
        fs::remove(original);
        const auto before = folderContents(dir->path());

        SlowFile slow(dir->file("report.bin.qu1"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) { window->close(); });
        click(window, "Command3");

        QVERIFY(watch.seen());
        QTRY_VERIFY(window.isNull());  // closed, and so deleted
        QCOMPARE(folderContents(dir->path()), before);
        QVERIFY(dialogs->messages.isEmpty());
    }

    void closingDuringObliterationWaitsForItsEnd() {
        const QString victim = dir->qfile(QStringLiteral("victim.bin"));
        auto window = mainWindowObliterating(victim);
        SlowFile slow(pathFromQString(victim), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) { closeAsWindowManager(window.get()); });
        click(window.get(), "Command7");

        QVERIFY(watch.seen());
        // The overwrite ran to its end, deletion included, before the window went.
        QVERIFY(!fs::exists(pathFromQString(victim)));
        QTRY_VERIFY(!window->isVisible());
    }

    // The close box goes through the window system, where Qt drops a close
    // request for a window that a modal window blocks.
    void theCloseBoxStopsARunWithItsDialogUpThenCloses() {
        writeBytes(dir->file("big.bin"), randomBytes(kLongFileSize, 7));
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        dialogs->takeMessages();
        SlowFile slow(dir->file("big.bin"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) { closeThroughWindowSystem(window.get()); });
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(dialogs->messages.isEmpty());
        QCOMPARE(folderContents(dir->path()).size(), 1u);  // big.bin alone: no pair, no working file
    }

    void theMainWindowsCloseBoxStopsTheRestorationOfItsChild() {
        const fs::path original = dir->file("report.bin");
        writeBytes(original, randomBytes(kLongFileSize, 8));
        EncodeFile(original, kEntries, *BuildAnswerKey(joinAnswers(kEntries)));
        fs::remove(original);
        const auto before = folderContents(dir->path());
        QPointer<ChildWindow> child;
        auto window = std::make_unique<MainWindow>(
            *dialogs, ChildWindowFactories{[&] { return new RestoreWindow(*dialogs); }, {}});
        window->show();
        click(window.get(), "Command5");
        child = window->openChild();
        QVERIFY(child);
        dialogs->queueFile(pathToQString(original) + QStringLiteral(".mon"));
        click(child, "Command1");
        for (const auto& entry : kEntries) {
            control<QLineEdit>(child, "Text1")->setText(QString::fromStdU16String(entry.answer));
            click(child, "Command2");
        }
        SlowFile slow(dir->file("report.bin.qu1"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) { closeThroughWindowSystem(window.get()); });
        click(child, "Command3");

        QVERIFY(watch.seen());
        QTRY_VERIFY(child.isNull());
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(folderContents(dir->path()), before);
        QVERIFY(dialogs->messages.isEmpty());
    }

    // SIGTERM and the session manager's quit end here.
    void aQuitRequestStopsTheRunThenClosesTheWindows() {
        writeBytes(dir->file("big.bin"), randomBytes(kLongFileSize, 9));
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        dialogs->takeMessages();
        SlowFile slow(dir->file("big.bin"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) { window->quitWhenRunsEnd(); });
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(dialogs->messages.isEmpty());
        QVERIFY(!fs::exists(dir->file("big.bin.qu1")));
    }

    // A stop that the device does not let happen: the run offers to leave and
    // names the working files that stay. The run's clock is the test's.
    void aCancelThatDoesNotTakeEffectOffersToLeave() {
        writeBytes(dir->file("big.bin"), randomBytes(kLongFileSize, 10));
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        dialogs->takeMessages();
        TestRunClock clock;
        bool left = false;
        runTiming().leave = [&] { left = true; };
        SlowFile slow(dir->file("big.bin"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog& dialog) {
            // The device stops answering in the middle of a read.
            slow.stall();
            QTRY_VERIFY_WITH_TIMEOUT(slow.callStalled(), 60000);
            QTest::mouseClick(cancelButton(dialog), Qt::LeftButton);
            clock.advance(4900ms);
            QTest::qWait(300);
            QVERIFY(dialogs->messages.isEmpty());  // not yet
            clock.advance(100ms);
        });
        // The device answers again once the box has been answered.
        dialogs->queueAnswer(kAnswerYes, [&] { slow.release(); });
        QTimer::singleShot(0, [&] { clock.advance(500ms); });  // the dialog's delay
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        QVERIFY(left);
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("キャンセルしましたが、「big.bin」")));
        QVERIFY(shown[0].text.contains(QStringLiteral("応答しない")));
        QVERIFY(shown[0].text.contains(dir->qfile(QStringLiteral("big.bin.qu1.writing-"))));
        QCOMPARE(shown[0].style, MessageStyle::YesNoCritical);
        QCOMPARE(shown[1].text, QStringLiteral("暗証化をキャンセルしました。"));
    }

    // A question file on a device that stops answering: the load only reads,
    // so the close box need not wait for it forever; after a while it offers
    // to leave, naming the file.
    void aCloseDuringAStalledLoadOffersToLeave() {
        writeBytes(dir->file("stuck.mon"), "q1\r\n");
        QPointer<QWidget> window = new RestoreWindow(*dialogs);
        window->show();
        TestRunClock clock;
        bool left = false;
        runTiming().leave = [&] { left = true; };
        SlowFile slow(dir->file("stuck.mon"), 1ms);
        slow.stall();
        dialogs->queueFile(dir->qfile(QStringLiteral("stuck.mon")));
        // The device answers again once the box has been answered.
        dialogs->queueAnswer(kAnswerYes, [&] { slow.release(); });
        press(window, "Command1");
        QTRY_VERIFY_WITH_TIMEOUT(slow.callStalled(), 60000);
        closeThroughWindowSystem(window);
        clock.advance(4900ms);
        QTest::qWait(300);
        QVERIFY(dialogs->messages.isEmpty());  // not yet
        clock.advance(100ms);
        waitForCommand();

        QVERIFY(left);
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("閉じようとしましたが")));
        QVERIFY(shown[0].text.contains(QStringLiteral("「stuck.mon」")));
        QVERIFY(shown[0].text.contains(QStringLiteral("応答しない")));
        QCOMPARE(shown[0].style, MessageStyle::YesNoCritical);
        QTRY_VERIFY(!window || !window->isVisible());
    }

    // An obliteration cannot stop, so a close waits for it; when its device
    // stops answering (in the middle of the zeros, or at the flush), the
    // close offers to leave after a while, says how far the file is zeroed,
    // and after いいえ offers again on the next close or quit, each time
    // saying what was asked.
    void aStalledObliterationOffersToLeaveOnEachClose_data() {
        QTest::addColumn<bool>("atTheFlush");
        QTest::addColumn<QString>("zeroedSoFar");
        QTest::newRow("in the middle") << false << QStringLiteral(" バイト）まで 0 で上書きされ、残りの ");
        QTest::newRow("at the flush")
            << true
            << QStringLiteral("は最後まで 0 で上書きしたものの、ディスクに書き込み終わっていないため");
    }
    void aStalledObliterationOffersToLeaveOnEachClose() {
        QFETCH(bool, atTheFlush);
        QFETCH(QString, zeroedSoFar);
        const QString victim = dir->qfile(QStringLiteral("victim.bin"));
        writeBytes(pathFromQString(victim), std::string(kLongFileSize, 'x'));
        auto window = std::make_unique<MainWindow>(*dialogs, ChildWindowFactories{});
        window->show();
        TestRunClock clock;
        bool left = false;
        runTiming().leave = [&] { left = true; };
        SlowFile slow(pathFromQString(victim), atTheFlush ? 1ms : kPausePerBlock);
        if (atTheFlush) slow.stallFlushes();
        dialogs->queueFile(victim);
        // Once confirmed, the overwrite starts and its clock passes the dialog's delay.
        dialogs->queueAnswer(kAnswerYes, [&] { QTimer::singleShot(0, [&] { clock.advance(500ms); }); });
        DialogWatch watch([&](QProgressDialog& dialog) {
            if (!atTheFlush) {
                QTRY_VERIFY(percentShown(dialog) > 0);
                slow.stall();
            }
            QTRY_VERIFY_WITH_TIMEOUT(slow.callStalled(), 60000);
            closeAsWindowManager(window.get());
            clock.advance(4900ms);
            QTest::qWait(300);
            QCOMPARE(dialogs->messages.size(), 1);  // the confirmation only, not yet an offer
            clock.advance(100ms);
        });
        // いいえ: no second offer however long it waits, until the program is asked to quit.
        dialogs->queueAnswer(kAnswerNo, [&] {
            QTimer::singleShot(0, [&] {
                clock.advance(20000ms);
                QTest::qWait(300);
                QCOMPARE(dialogs->messages.size(), 2);
                window->quitWhenRunsEnd();
            });
        });
        // The device answers again once the second offer has been answered.
        dialogs->queueAnswer(kAnswerYes, [&] { slow.release(); });
        click(window.get(), "Command7");

        QVERIFY(watch.seen());
        QVERIFY(left);
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 3);
        const QString stalled =
            QStringLiteral("「victim.bin」のある装置が応答しないため、処理が終わりません。");
        QVERIFY2(shown[1].text.startsWith(QStringLiteral("ウィンドウを閉じようとしましたが、") + stalled),
                 qPrintable(shown[1].text));
        QVERIFY2(shown[2].text.startsWith(QStringLiteral("プログラムの終了を求められましたが、") + stalled),
                 qPrintable(shown[2].text));
        for (const auto& offer : {shown[1], shown[2]}) {
            QVERIFY2(offer.text.contains(QStringLiteral("終了すると、「victim.bin」")),
                     qPrintable(offer.text));
            QVERIFY2(offer.text.contains(zeroedSoFar), qPrintable(offer.text));
            QVERIFY(offer.text.contains(QStringLiteral("ファイルは削除されずに残ります。")));
            QCOMPARE(offer.style, MessageStyle::YesNoCritical);
        }
        // Left in a test only: the overwrite went on to its end, and the windows closed.
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!fs::exists(pathFromQString(victim)));
    }

    // A stop that a stalled device does not let happen, asked by a close and
    // then by a quit rather than by キャンセル: each offer to leave says what
    // was asked, and after いいえ the quit offers again.
    void aStalledEncodingClosedThenQuitOffersAgainSayingWhatWasAsked() {
        writeBytes(dir->file("big.bin"), randomBytes(kLongFileSize, 11));
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        dialogs->takeMessages();
        TestRunClock clock;
        bool left = false;
        runTiming().leave = [&] { left = true; };
        SlowFile slow(dir->file("big.bin"), kPausePerBlock);
        // Should no second offer come, the device answers after a while, so
        // that the test fails instead of waiting for ever.
        QTimer answersLater;
        answersLater.setSingleShot(true);
        connect(&answersLater, &QTimer::timeout, [&] { slow.release(); });
        DialogWatch watch([&](QProgressDialog&) {
            slow.stall();
            QTRY_VERIFY_WITH_TIMEOUT(slow.callStalled(), 60000);
            closeAsWindowManager(window.get());
            clock.advance(5000ms);
        });
        dialogs->queueAnswer(kAnswerNo, [&] {
            QTimer::singleShot(0, [&] {
                window->quitWhenRunsEnd();
                clock.advance(5000ms);
                answersLater.start(3000);
            });
        });
        // The device answers again once the second offer has been answered.
        dialogs->queueAnswer(kAnswerYes, [&] { slow.release(); });
        QTimer::singleShot(0, [&] { clock.advance(500ms); });  // the dialog's delay
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 2);
        const QString stalled = QStringLiteral("「big.bin」のある装置が応答しないため、処理が止まりません。");
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("ウィンドウを閉じようとしましたが、") + stalled),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[1].text.startsWith(QStringLiteral("プログラムの終了を求められましたが、") + stalled),
                 qPrintable(shown[1].text));
        for (const auto& offer : shown) {
            QVERIFY(offer.text.contains(dir->qfile(QStringLiteral("big.bin.qu1.writing-"))));
            QCOMPARE(offer.style, MessageStyle::YesNoCritical);
        }
        QVERIFY(left);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!fs::exists(dir->file("big.bin.qu1")));
    }

    // The program quitting deletes the windows: a run still going stops
    // where it may and is waited for; no message, no file.
    void aWindowDeletedDuringARunStopsItAndWaits() {
        writeBytes(dir->file("big.bin"), randomBytes(kLongFileSize, 6));
        auto window = mainWindowFor(dir->qfile(QStringLiteral("big.bin")));
        dialogs->takeMessages();
        SlowFile slow(dir->file("big.bin"), kPausePerBlock);
        DialogWatch watch([&](QProgressDialog&) { window.reset(); });
        click(window.get(), "Command4");

        QVERIFY(watch.seen());
        QVERIFY(dialogs->messages.isEmpty());
        QCOMPARE(folderContents(dir->path()).size(), 1u);
    }
};

QTEST_MAIN(LongRunWindowsTest)
#include "long_run_windows_test.moc"
