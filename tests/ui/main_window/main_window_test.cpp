// SPDX-License-Identifier: MIT
// The main window: controls, the question list, the encoding button's
// enabling rule, the encoding run and the protocol of the other windows.

#include "tests/support/caption_recorder.hpp"
#include "ui/widgets/child_window.hpp"
#include "core/cipher/cp932.hpp"
#include "tests/support/line_break_input.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/run/file_operation.hpp"
#include "ui/adapters/paths.hpp"
#include "ui/widgets/path_label.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/shown_text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>
#include <system_error>

using namespace anshou;
using namespace anshou::testing;

namespace {

class FakeChild final : public ChildWindow {
public:
    FakeChild() { setObjectName(QStringLiteral("FakeChild")); }
};

}  // namespace

// Drives a real MainWindow through its named controls, with ScriptedDialogs answering in place of
// the file choices and message boxes. Qt Test runs the private slots in order of declaration and
// calls init() and cleanup() around each test, and around each data row of a test that has a
// matching _data slot, so no list entry, path or queued answer carries over. A typical test queues
// answers, clicks, then checks the recorded messages, the controls and the files on disk.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // The window is built on a reference to this object, so the dialogs must outlive it. Declaring
    // them first makes implicit destruction follow the same order as cleanup().
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<MainWindow> window;
    // Counts what both factories build, so a test can tell that a press opened nothing even when
    // no window is left to look at.
    int childrenMade = 0;

    template <typename T>
    T* control(const char* name) {
        // The qualified name is needed: inside the class, the unqualified one finds this member
        // template, which hides the helper in the testing namespace.
        return anshou::testing::control<T>(window.get(), name);
    }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QListWidget* list() { return control<QListWidget>("List1"); }
    QLineEdit* question() { return control<QLineEdit>("Text1"); }
    QLineEdit* answer() { return control<QLineEdit>("Text2"); }
    QLabel* pathLabel() { return control<QLabel>("Label1"); }

    void click(const char* name) { anshou::testing::click(window.get(), name); }

    // An empty path stands for the user cancelling. The answer is queued before the click because
    // the window asks for the file while it handles the click; queued afterwards, it would come
    // too late and be left over for cleanup() to report.
    void chooseFile(const QString& path) {
        if (path.isEmpty()) dialogs->queueCancel();
        else dialogs->queueFile(path);
        click("Command1");
    }

    // Sets the texts directly, without key or input method events, and so also serves the cases
    // where the window is expected to refuse the entry. When both texts are filled the window
    // clears the boxes; when one is empty they keep their contents.
    void addEntry(const QString& q, const QString& a) {
        question()->setText(q);
        answer()->setText(a);
        click("Command2");
    }

    // Reads the stored form of the entries, question and answer joined by a line feed, such as
    // "q\na". The item's visible text is a different string without the line feed, so comparing
    // text() would not show what gets encoded.
    QStringList listLines() {
        QStringList lines;
        for (int i = 0; i < list()->count(); ++i) lines << list()->item(i)->data(Qt::UserRole).toString();
        return lines;
    }

    // ClearAndSelect makes this row the only selected one. Deletion works on the selection, so a
    // row that was merely current would not be enough.
    void selectRow(int row) { list()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect); }

    void showActive() { anshou::testing::showActive(window.get()); }
    bool windowManagerCloseAccepted() { return closeAsWindowManager(window.get()); }

private slots:
    void init() {
        // The dialogs are replaced before the new window is built on them. No old window can still
        // refer to the previous object, because cleanup() has already destroyed it.
        dialogs = std::make_unique<ScriptedDialogs>();
        childrenMade = 0;
        // Ownership of the new child leaves the fixture with the returned pointer. The fixture
        // keeps no copy, since a child is destroyed after it closes and a kept pointer would
        // dangle.
        auto make = [this]() -> ChildWindow* {
            ++childrenMade;
            return new FakeChild;
        };
        // The same factory serves both kinds of child window, so childrenMade is a total over
        // Command5 and Command6 and does not tell them apart.
        window = std::make_unique<MainWindow>(*dialogs, ChildWindowFactories{make, make});
    }

    void cleanup() {
        // The window goes first because it refers to the dialogs. It also goes before the check
        // below, which returns from cleanup() on failure: the dialogs then stay until the next
        // init() replaces them, but no window is left using them.
        window.reset();
        // An answer left in the queue means that an expected question did not come up. Without
        // this check, a test that looks only at the final state could pass although the window
        // skipped the dialog.
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
        dialogs.reset();
    }

    void opensInItsOpeningState() {
        QCOMPARE(window->objectName(), QStringLiteral("Make"));
        QCOMPARE(window->windowTitle(), QStringLiteral("暗証問題"));
        QCOMPARE(pathLabel()->text(), QString());
        QCOMPARE(list()->count(), 0);
        QCOMPARE(question()->text(), QString());
        QCOMPARE(answer()->text(), QString());
        QCOMPARE(control<QGroupBox>("Frame1")->title(), QStringLiteral("問題の作成"));
        const std::pair<const char*, const char*> captions[] = {
            {"Label4", "ファイル"}, {"Label2", "問題"}, {"Label3", "解答"}};
        for (auto [name, caption] : captions)
            QCOMPARE(control<QLabel>(name)->text(), QString::fromUtf8(caption));
        // Command4 is the one button here that starts disabled, since there is neither a file nor
        // an entry yet. The others must work from the start.
        const std::tuple<const char*, const char*, bool> buttons[] = {
            {"Command1", "読込", true},           {"Command2", "問題の追加", true},
            {"Command3", "問題の削除", true},     {"Command4", "暗証化開始", false},
            {"Command5", "ファイルの復元", true}, {"Command6", "ファイルの照合", true},
            {"Command7", "ファイルの抹殺", true}};
        for (auto [name, caption, enabled] : buttons) {
            QCOMPARE(button(name)->text(), QString::fromUtf8(caption));
            QCOMPARE(button(name)->isEnabled(), enabled);
        }
    }

    void controlsStandWhereTheLayoutPutsThemAt96Dpi() {
        // A precondition for the figures below: at another resolution, the same twips and point
        // sizes give other pixel sizes, and the mismatches would say nothing about the layout.
        QCOMPARE(window->logicalDpiY(), 96);
        QCOMPARE(window->size(), QSize(564, 442));  // 8460 x 6630 twips
        // Equal minimum and maximum sizes mean that the user cannot resize the window, so the
        // fixed positions below hold for as long as it is open.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // left, top, width, height in twips / 15
        const std::pair<const char*, QRect> places[] = {
            {"Label4", {8, 29, 50, 15}},       {"Label1", {64, 28, 409, 17}},
            {"Command1", {480, 24, 65, 25}},   {"Frame1", {8, 56, 537, 337}},
            {"List1", {16, 32, 513, 172}},     {"Label2", {16, 217, 33, 17}},
            {"Text1", {56, 216, 473, 18}},     {"Label3", {16, 241, 33, 17}},
            {"Text2", {56, 240, 473, 18}},     {"Command2", {392, 264, 137, 25}},
            {"Command3", {392, 296, 137, 25}}, {"Command6", {8, 400, 129, 33}},
            {"Command7", {144, 400, 129, 33}}, {"Command5", {280, 400, 129, 33}},
            {"Command4", {416, 400, 129, 33}}};
        // geometry() is relative to the control's parent widget, not to the window. Moving a
        // control into another container therefore changes the expected figures even if it stays
        // at the same place on the screen.
        for (const auto& [name, rect] : places) QCOMPARE(control<QWidget>(name)->geometry(), rect);
        // At 96 dpi a point is 96/72 of a pixel, so 11.25 points make 15 pixels and the 12 points
        // of the frame title make 16. The fraction has to survive; rounding to 11 points would
        // give smaller text.
        QCOMPARE(control<QLabel>("Label4")->font().pointSizeF(), 11.25);
        QCOMPARE(control<QGroupBox>("Frame1")->font().pointSizeF(), 12.0);
        QCOMPARE(control<QLabel>("Label4")->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    }

    void focusStartsOnTheLoadButtonAndFollowsTheTabOrder() {
        // QApplication::focusWidget() reports a widget only while its window is active, so the
        // window must be shown and activated before focus is checked.
        showActive();
        QCOMPARE(QApplication::focusWidget(), button("Command1"));
        // Command4 is disabled at opening and is passed over.
        const char* const order[] = {"Command5", "List1",    "Command3", "Command2", "Text2",
                                     "Text1",    "Command6", "Command7", "Command1"};
        // Tab goes to whichever widget has the focus at that moment, so each step starts from the
        // result of the one before. The nine steps end on Command1 again, which shows that the
        // order is a closed ring.
        for (const char* name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
        }
        chooseFile(QStringLiteral("/tmp/x"));
        addEntry(QStringLiteral("q"), QStringLiteral("a"));
        // Choosing a file and adding an entry both move the focus to the question box, so it is
        // put back on Command1. With Command4 now enabled, the next Tab stops there instead of
        // going on to Command5, which fixes its place in the ring.
        button("Command1")->setFocus();
        QTest::keyClick(button("Command1"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("Command4"));
    }

    void encodeButtonFollowsItsEnablingRule_data() {
        // F: choose a file, C: cancel the choice, A: add an entry, D: delete the selected entry
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("file only") << "F" << false;
        QTest::newRow("entry only") << "A" << false;
        // The rows together give the rule: choosing a file or adding an entry enables the button
        // if a path and at least one entry are both present at that moment. Deleting an entry does
        // not disable it again, and neither does cancelling a choice.
        QTest::newRow("entry then file") << "AF" << true;
        QTest::newRow("file then entry") << "FA" << true;
        QTest::newRow("entries then cancelled first choice") << "AAC" << false;
        QTest::newRow("file, entry, cancel keeps it") << "FAC" << true;
        QTest::newRow("deleting the last entry keeps it") << "FAD" << true;
        // The adjacent literals join to "ADF". When the file is chosen the list is already empty,
        // so the button stays off; the next row adds one more entry, and that turns it on.
        QTest::newRow("file, entry deleted, then file again") << "AD"
                                                                 "F"
                                                              << false;
        QTest::newRow("entry deleted before the file, then entry") << "ADFA" << true;
    }

    void encodeButtonFollowsItsEnablingRule() {
        QFETCH(QString, steps);
        QFETCH(bool, enabled);
        for (QChar step : steps) {
            switch (step.toLatin1()) {
                case 'F':
                    chooseFile(QStringLiteral("/tmp/chosen.txt"));
                    break;
                case 'C':
                    chooseFile(QString());
                    break;
                case 'A':
                    addEntry(QStringLiteral("q"), QStringLiteral("a"));
                    break;
                case 'D':
                    // Selects the newest entry. The step needs a non-empty list, because with no
                    // entries the row would be -1; the rows above put an A before each D.
                    selectRow(list()->count() - 1);
                    click("Command3");
                    break;
            }
        }
        QCOMPARE(button("Command4")->isEnabled(), enabled);
    }

    void choosingPassesItsFilterAndKeepsTheLastPath() {
        showActive();
        chooseFile(QStringLiteral("/data/first.doc"));
        QCOMPARE(pathLabel()->text(), QStringLiteral("/data/first.doc"));
        QCOMPARE(QApplication::focusWidget(), question());
        addEntry(QStringLiteral("q"), QStringLiteral("a"));
        // Cancelling must leave the earlier path in place, and choosing again must replace it
        // without touching the list, as the next checks show.
        chooseFile(QString());
        QCOMPARE(pathLabel()->text(), QStringLiteral("/data/first.doc"));
        chooseFile(QStringLiteral("/data/second.doc"));
        QCOMPARE(pathLabel()->text(), QStringLiteral("/data/second.doc"));
        QCOMPARE(listLines(), QStringList{QStringLiteral("q\na")});
        // The cancelled choice counts too, so the filter and the title are checked for all three
        // dialogs, not just for those that returned a path.
        QCOMPARE(dialogs->fileCalls.size(), 3);
        for (const auto& call : dialogs->fileCalls) {
            QCOMPARE(call.filter, QStringLiteral("全てのファイル|*.*"));
            QCOMPARE(call.title, QStringLiteral("ﾌｧｲﾙを選択"));
        }
        QVERIFY(dialogs->messages.isEmpty());
    }

    void addingNeedsBothTexts_data() {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("a");
        QTest::newRow("question only") << "問い"
                                       << "";
        QTest::newRow("answer only") << ""
                                     << "答え";
        QTest::newRow("neither") << ""
                                 << "";
    }

    // While a box of one command is up, no other command starts by any
    // route: an accessibility client's Press, a drop's queued call, the
    // start-up argument's entry point.
    void noCommandStartsWhileABoxIsUp() {
        chooseFile(QStringLiteral("/tmp/kept.txt"));
        TempDir dir;
        writeBytes(dir.file("victim"), "kept");
        dialogs->queueFile(dir.qfile(QStringLiteral("victim")));
        // The callback runs while the question box is up, between the choice of the file to
        // obliterate and the answer No. It is the only point at which a second command can be
        // tried from inside a running one.
        dialogs->queueAnswer(kAnswerNo, [&] {
            for (const char* name : {"Command1", "Command4", "Command5", "Command7"}) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button(name));
                QVERIFY(accessible && accessible->actionInterface());
                accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                // The press is an animated click: it lands when the button comes up.
                QTRY_VERIFY(!button(name)->isDown());
            }
            // Unlike the button presses, these two calls enter the window without passing through
            // a button, so disabling the buttons would not stop them. The path must stay as it
            // was, and no restore window may open.
            window->takeChosenFile(QStringLiteral("/tmp/other.txt"));
            QVERIFY(!window->openRestoreWindow());
        });
        click("Command7");  // the box that asks before an obliteration
        // One message, the question itself, shows that none of the attempted commands got as far
        // as a box of its own. The answer No then leaves the file's bytes as they were.
        QCOMPARE(dialogs->takeMessages().size(), 1);
        QCOMPARE(dialogs->fileCalls.size(), 2);  // the choices before the box only
        QCOMPARE(readBytes(dir.file("victim")), std::string("kept"));
        QCOMPARE(pathLabel()->text(), QStringLiteral("/tmp/kept.txt"));
        QVERIFY(!window->openChild());
        QCOMPARE(childrenMade, 0);
    }

    void addingNeedsBothTexts() {
        QFETCH(QString, q);
        QFETCH(QString, a);
        addEntry(q, a);
        QCOMPARE(list()->count(), 0);
        // A refused entry must not clear the boxes, or the user would have to type the half
        // already entered again.
        QCOMPARE(question()->text(), q);
        QCOMPARE(answer()->text(), a);
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("データが入力されていません"));
        QCOMPARE(shown[0].style, MessageStyle::OkOnly);
        QCOMPARE(shown[0].title, QString());
    }

    void addingAppendsTheLineAsTyped() {
        showActive();
        addEntry(QStringLiteral("first"), QStringLiteral("one"));
        // Japanese typed through the input method, spaces kept as typed.
        question()->setFocus();
        QInputMethodEvent typedQuestion;
        typedQuestion.setCommitString(QStringLiteral("　好きな色は？ "));
        QApplication::sendEvent(question(), &typedQuestion);
        answer()->setFocus();
        QInputMethodEvent typedAnswer;
        // An answer made only of spaces counts as entered. It is kept as typed, because the
        // answers form the key and trimming them would change the encoded bytes.
        typedAnswer.setCommitString(QStringLiteral("  "));
        QApplication::sendEvent(answer(), &typedAnswer);
        click("Command2");
        QCOMPARE(listLines(),
                 (QStringList{QStringLiteral("first\none"), QStringLiteral("　好きな色は？ \n  ")}));
        // The stored line feed must not reach the visible text, where it would break the one-line
        // row.
        QCOMPARE(list()->item(1)->text().contains(u'\n'), false);
        QVERIFY(list()->item(1)->text().contains(QStringLiteral("好きな色は？")));
        QCOMPARE(question()->text(), QString());
        QCOMPARE(answer()->text(), QString());
        QCOMPARE(QApplication::focusWidget(), question());
        QVERIFY(dialogs->messages.isEmpty());
    }

    void lineBreaksNeverEnterTheBoxes_data() { addLineBreakRows(); }

    void lineBreaksNeverEnterTheBoxes() {
        showActive();
        for (QLineEdit* box : {question(), answer()}) {
            checkLineBreakRow(box);
            // A failed check inside the helper returns from the helper only. Without this test the
            // loop would go on to the second box, and the warning says which box failed, which the
            // row's name does not.
            if (QTest::currentTestFailed()) {
                qWarning("in %s", qPrintable(box->objectName()));
                return;
            }
        }
    }

    void pastedLinesEncodeAsTheyShow() {
        TempDir dir;
        // Zero bytes make the key visible in the result: a byte XORed with zero is the key byte
        // itself, so "Ab" repeated over eight zeros gives "AbAbAbAb".
        writeBytes(dir.file("memo.txt"), std::string(8, '\0'));
        chooseFile(dir.qfile(QStringLiteral("memo.txt")));
        // A question copied with its line end, and an answer copied from two lines.
        enterText(question(), QStringLiteral("paste"), QStringLiteral("好きな色は？\r\n"));
        enterText(answer(), QStringLiteral("paste"), QStringLiteral("A"));
        click("Command2");
        enterText(question(), QStringLiteral("input method"), QStringLiteral("q2\nq3"));
        // Each box keeps the text up to the first line break, so this answer becomes "b" and the
        // question above becomes "q2". If the second line got in, the line feed would upset the
        // stored form, where it separates question and answer.
        enterText(answer(), QStringLiteral("paste"), QStringLiteral("b\r\nsecond line"));
        click("Command2");
        QCOMPARE(listLines(), (QStringList{QStringLiteral("好きな色は？\nA"), QStringLiteral("q2\nb")}));
        click("Command4");
        QCOMPARE(dialogs->takeMessages().size(), 1);
        QCOMPARE(readBytes(dir.file("memo.txt.mon")), cp932::encode(u"好きな色は？") + "\r\nq2\r\n");
        QCOMPARE(readBytes(dir.file("memo.txt.qu1")), std::string("AbAbAbAb"));
    }

    void aRunWithoutAKeyChangesNothing() {
        TempDir dir;
        writeBytes(dir.file("a.txt"), "abc");
        chooseFile(dir.qfile(QStringLiteral("a.txt")));
        addEntry("q", "a");
        // A line without an answer, which the boxes can no longer make.
        list()->item(0)->setData(Qt::UserRole, QStringLiteral("q\n"));
        CaptionRecorder recorder(window.get());
        click("Command4");
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("解答がすべて空のため、暗証化できません。"));
        QCOMPARE(shown[0].style, MessageStyle::OkOnly);
        // No caption change at all means that the refusal comes before the run starts, not as a
        // failure part of the way through it.
        QVERIFY(recorder.captions.isEmpty());
        QVERIFY(!std::filesystem::exists(dir.file("a.txt.mon")));
        QVERIFY(!std::filesystem::exists(dir.file("a.txt.qu1")));
        QCOMPARE(readBytes(dir.file("a.txt")), std::string("abc"));
    }

    void thePathShowsAsPlainText() {
        // The tags and the "&amp;" are ordinary characters in a file name. If the label or the
        // tool tip treated the text as rich text, the tags would vanish and "&amp;" would show as
        // "&", naming another path.
        const QString path = QStringLiteral("/tmp/<h1>x</h1>/<b>a</b> &amp; b");
        chooseFile(path);
        QCOMPARE(qobject_cast<PathLabel*>(pathLabel())->shownText(), path);
        showActive();
        QCOMPARE(shownToolTip(pathLabel()), path);
    }

    // The field is named after what it holds, also while it is empty; a
    // path too long for it shows its end after "…".
    void thePathFieldIsNamedAndShowsWhereALongPathIsCut() {
        QCOMPARE(shownText(pathLabel()), QStringLiteral("暗証化するファイル"));
        // The twelve folder names alone come to 168 characters, far more than fits into a label
        // 409 pixels wide, so the cut is certain to happen.
        const QString deep = QStringLiteral("/home/user/") +
                             QStringLiteral("とても長いフォルダーの名前/").repeated(12) +
                             QStringLiteral("決算報告.xlsx");
        chooseFile(deep);
        showActive();
        const QString shown = qobject_cast<PathLabel*>(pathLabel())->shownText();
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(QStringLiteral("決算報告.xlsx")),
                 qPrintable(shown));
        // The cut affects only what is painted; text() still gives the complete path.
        QCOMPARE(pathLabel()->text(), deep);
        QCOMPARE(shownText(pathLabel()), QStringLiteral("暗証化するファイル"));
    }

    // An emoji or Hangul becomes "?" in the question file and the key, so
    // every such answer opens the file: the user is asked first, キャンセル
    // being the default, and nothing is written unless the user goes on.
    void charactersTheCodePageCannotHoldAreNamedBeforeEncoding_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("written");
        // The number is the index of the button the user presses, and 0 is the one that goes on.
        // With -1 no choice is queued, which stands for closing the box; it must have the same
        // effect as キャンセル.
        QTest::newRow("キャンセル") << 1 << false;
        QTest::newRow("closed") << -1 << false;
        QTest::newRow("このまま暗証化する") << 0 << true;
    }
    void charactersTheCodePageCannotHoldAreNamedBeforeEncoding() {
        QFETCH(int, button);
        QFETCH(bool, written);
        TempDir dir;
        writeBytes(dir.file("photo.jpg"), std::string("jpeg"));
        chooseFile(dir.qfile(QStringLiteral("photo.jpg")));
        addEntry(QStringLiteral("好きな絵文字は？"), QStringLiteral("ねこ😺"));
        addEntry(QStringLiteral("韓国語で「ありがとう」"), QStringLiteral("감사"));
        if (button >= 0) dialogs->queueChoice(button);
        click("Command4");
        QCOMPARE(dialogs->choiceCalls.size(), 1);
        const ChoiceQuestion& asked = dialogs->choiceCalls[0].question;
        // Only the characters that cannot be held are listed, separated by full-width spaces. The
        // emoji takes two UTF-16 units but must appear as one character; split in two, it would be
        // unreadable.
        QVERIFY2(asked.text.contains(QStringLiteral("😺　감　사")), qPrintable(asked.text));
        QCOMPARE(asked.buttons[asked.safeAnswer], QStringLiteral("キャンセル"));
        QCOMPARE(std::filesystem::exists(dir.file("photo.jpg.qu1")), written);
        QCOMPARE(std::filesystem::exists(dir.file("photo.jpg.mon")), written);
        const auto shown = dialogs->takeMessages();
        // The one message belongs to the completed run. The question is recorded in choiceCalls
        // and not among the messages, so a cancelled run leaves none.
        QCOMPARE(shown.size(), written ? 1 : 0);
    }

    void answersTheCodePageHoldsAreNotQuestioned() {
        TempDir dir;
        writeBytes(dir.file("a.txt"), std::string("abc"));
        chooseFile(dir.qfile(QStringLiteral("a.txt")));
        // The é stands in the question, not in the answer, and the run is expected to go ahead
        // without asking. Half-width kana in the answer count as characters that the code page
        // holds.
        addEntry(QStringLiteral("Café の名前"), QStringLiteral("ｶﾌｪ・〜"));
        click("Command4");
        QVERIFY(dialogs->choiceCalls.isEmpty());
        QCOMPARE(dialogs->takeMessages().size(), 1);
        QVERIFY(std::filesystem::exists(dir.file("a.txt.qu1")));
    }

    // Full-width digits look like half-width ones in the box and the list:
    // a line under the box says so while the answer holds any.
    void fullWidthLettersOrDigitsInTheAnswerAreSaidBesideIt() {
        // isVisible() is false for every child of a window that is not shown, so without this the
        // checks for a visible hint could not succeed.
        showActive();
        auto* hint = window->findChild<QLabel*>(QStringLiteral("FullWidthHint"));
        QVERIFY(hint);
        answer()->setFocus();
        // Full-width text arrives as an input method commits it.
        const auto commit = [this](const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(answer(), &event);
        };
        QTest::keyClicks(answer(), QStringLiteral("1998"));
        QVERIFY(!hint->isVisible());
        commit(QStringLiteral("ｐｏｃｈｉ"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("全角の英数字が含まれています"));
        answer()->clear();
        QVERIFY(!hint->isVisible());
        // One full-width digit among kana is enough for the hint, while the kana alone, checked
        // last, do not bring it up.
        commit(QStringLiteral("ポチ１９９８"));
        QVERIFY(hint->isVisible());
        answer()->clear();
        commit(QStringLiteral("ポチ"));  // full-width kana are what they look like
        QVERIFY(!hint->isVisible());
    }

    void deletingRemovesOnlyTheSelectedLine_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << 0 << QStringList{"b\n2", "c\n3"};
        QTest::newRow("middle") << 1 << QStringList{"a\n1", "c\n3"};
        QTest::newRow("last") << 2 << QStringList{"a\n1", "b\n2"};
        QTest::newRow("none selected") << -1 << QStringList{"a\n1", "b\n2", "c\n3"};
    }

    void deletingRemovesOnlyTheSelectedLine() {
        QFETCH(int, row);
        QFETCH(QStringList, left);
        addEntry("a", "1");
        addEntry("b", "2");
        addEntry("c", "3");
        // Gives the row -1 a defined start with nothing selected, whatever adding the entries did
        // to the selection.
        list()->clearSelection();
        if (row >= 0) selectRow(row);
        question()->setText(QStringLiteral("typed"));
        click("Command3");
        QCOMPARE(listLines(), left);
        // The selection must not move on to a neighbouring line after a deletion. If it did, a
        // second press would delete an entry that the user had not picked, which the repeated
        // click below checks.
        QVERIFY(list()->selectedItems().isEmpty());
        QCOMPARE(question()->text(), QStringLiteral("typed"));
        // With nothing selected a second press does nothing.
        click("Command3");
        QCOMPARE(listLines(), left);
        QVERIFY(dialogs->messages.isEmpty());
    }

    void encodingWritesBothFilesBesideTheChosenOne() {
        TempDir dir;
        const auto chosen = dir.file("Report.doc");
        // The explicit length is required: the data begins with a zero byte, and a string built
        // from the bare literal would end there and be empty.
        writeBytes(chosen, std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8));
        chooseFile(dir.qfile(QStringLiteral("Report.doc")));
        addEntry(QStringLiteral("好きな色は？"), QStringLiteral("A"));
        addEntry(QStringLiteral("q2"), QStringLiteral("b"));
        CaptionRecorder recorder(window.get());
        click("Command4");

        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("正常終了しました。"));
        QCOMPARE(shown[0].title, QString());
        // The recorder starts just before the press and sees two changes: the busy caption, then
        // the normal one again.
        QCOMPARE(recorder.captions, (QStringList{QStringLiteral("暗証問題　　　暗証化処理中・・・"),
                                                 QStringLiteral("暗証問題")}));
        QCOMPARE(readBytes(dir.file("Report.doc.mon")), cp932::encode(u"好きな色は？") + "\r\nq2\r\n");
        // The key is the answers joined in list order, "A" and "b", or 41 62 in hexadecimal,
        // repeated over the file and XORed with it: 00^41=41, 01^62=63, 02^41=43, 03^62=61, and so
        // on up to 07^62=65.
        QCOMPARE(readBytes(dir.file("Report.doc.qu1")), std::string("\x41\x63\x43\x61\x45\x67\x47\x65", 8));
        QCOMPARE(listLines().size(), 2);
        QCOMPARE(pathLabel()->text(), dir.qfile(QStringLiteral("Report.doc")));

        // Again with the same list: the same files.
        click("Command4");
        QCOMPARE(dialogs->takeMessages().size(), 1);
        QCOMPARE(readBytes(dir.file("Report.doc.qu1")), std::string("\x41\x63\x43\x61\x45\x67\x47\x65", 8));
    }

    // The system has no thread to give (a thread or process limit): the
    // press says so, nothing is written, and the next press encodes.
    // An accessibility press lands 100 ms later as a click; it does nothing
    // when by then the window no longer takes input: another window opened
    // (the main window disabled), or a modal window over it.
    void anAccessibilityPressLandsOnlyWhileItsWindowTakesInput() {
        TempDir dir;
        writeBytes(dir.file("plan.txt"), "plain");
        chooseFile(dir.qfile(QStringLiteral("plan.txt")));
        addEntry(QStringLiteral("q"), QStringLiteral("a"));
        window->show();
        auto pressLater = [&](const char* name) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button(name));
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        pressLater("Command5");
        // Halfway through the delay of the first press, so that the second is accepted while the
        // window is still enabled but lands about 50 ms after the child window has opened and
        // disabled it.
        QTest::qWait(50);
        pressLater("Command4");
        QTRY_VERIFY(!button("Command4")->isDown());
        waitForCommand();
        // One child shows that the first press did land; the missing encoded file and the absence
        // of messages show that the second did nothing.
        QCOMPARE(childrenMade, 1);
        QVERIFY(!QFile::exists(dir.qfile(QStringLiteral("plan.txt.qu1"))));
        QVERIFY(dialogs->messages.isEmpty());
        window->openChild()->close();
        // Closing re-enables the main window through the event loop, not within close(), so the
        // test has to wait before it tries the next press.
        QTRY_VERIFY(window->isEnabled());

        QDialog modal;
        // The press comes before the modal window on purpose: the click must already be pending
        // when the dialog takes the input away. The short wait after the button comes up leaves
        // time for a command started from the event queue to show itself.
        pressLater("Command1");
        modal.setModal(true);
        modal.show();
        QTRY_VERIFY(!button("Command1")->isDown());
        QTest::qWait(20);
        QVERIFY(dialogs->fileCalls.size() == 1);  // the choice before, none since
    }

    void aRunWhoseThreadCannotBeMadeFailsWithAMessage() {
        TempDir dir;
        writeBytes(dir.file("plan.txt"), "plain");
        chooseFile(dir.qfile(QStringLiteral("plan.txt")));
        addEntry(QStringLiteral("q"), QStringLiteral("a"));
        // The starter is shared by the whole program and is not part of this window, so the
        // replacement would affect later tests too. It is put back right after the click, before
        // the first check, because a failing check returns from the test at once.
        const ThreadStarter saved = programRuns().startThread;
        programRuns().startThread = [](const std::function<void(std::stop_token)>&) -> std::jthread {
            // The error code that the standard library gives when std::jthread cannot start a
            // thread, so the window meets the same exception as on a system that has reached its
            // limit.
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        click("Command4");
        programRuns().startThread = saved;

        auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("システムのスレッド数の上限に達しているため、「plan.txt」の処理を"
                                "始められませんでした。\nほかのプログラムを終了してから、"
                                "もう一度お試しください。"));
        // The failed start must also end the command. If it still counted as under way, other
        // commands would stay blocked and the second press below could not encode.
        QVERIFY(!commandUnderWay());
        QCOMPARE(window->windowTitle(), QStringLiteral("暗証問題"));
        QVERIFY(!QFile::exists(dir.qfile(QStringLiteral("plan.txt.qu1"))));
        click("Command4");
        shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("正常終了しました。"));
        QVERIFY(QFile::exists(dir.qfile(QStringLiteral("plan.txt.qu1"))));
    }

    void encodingAnEmptyListIsRefused() {
        TempDir dir;
        writeBytes(dir.file("a.txt"), "abc");
        chooseFile(dir.qfile(QStringLiteral("a.txt")));
        addEntry("q", "a");
        selectRow(0);
        click("Command3");
        // Deleting the last entry leaves the button enabled, so the run itself has to check for an
        // empty list; the button's state cannot be relied on for that.
        QVERIFY(button("Command4")->isEnabled());
        click("Command4");
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("データが入力されていません"));
        QVERIFY(!std::filesystem::exists(dir.file("a.txt.mon")));
        QVERIFY(!std::filesystem::exists(dir.file("a.txt.qu1")));
    }

    void aVanishedChosenFileEndsTheRunWithItsReason() {
        TempDir dir;
        writeBytes(dir.file("gone.txt"), "abc");
        chooseFile(dir.qfile(QStringLiteral("gone.txt")));
        addEntry("q", "a");
        // Removed after the choice, so the path is known to the window but can no longer be opened
        // when the run starts.
        std::filesystem::remove(dir.file("gone.txt"));
        click("Command4");
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        // The message must give the full path, what failed and the system's reason, so that the
        // user can tell a missing file from other causes.
        QVERIFY(shown[0].text.contains(dir.qfile(QStringLiteral("gone.txt"))));
        QVERIFY(shown[0].text.contains(QStringLiteral("開けませんでした")));
        QVERIFY(shown[0].text.contains(QStringLiteral("見つかりません")));
        QCOMPARE(window->windowTitle(), QStringLiteral("暗証問題"));
        // The chosen file is opened before anything is written.
        QVERIFY(!std::filesystem::exists(dir.file("gone.txt.mon")));
        QVERIFY(!std::filesystem::exists(dir.file("gone.txt.qu1")));
        QVERIFY(window->isEnabled());
    }

    void anUnwritableFolderEndsTheRunBeforeTheEncodedFile() {
        TempDir dir;
        writeBytes(dir.file("chosen.txt"), "abc");
        chooseFile(dir.qfile(QStringLiteral("chosen.txt")));
        addEntry("q", "a");
        // A folder where the question file should be: it cannot be replaced.
        std::filesystem::create_directory(dir.file("chosen.txt.mon"));
        click("Command4");
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(dir.qfile(QStringLiteral("chosen.txt.mon"))));
        QVERIFY(!shown[0].text.contains(QStringLiteral("正常終了")));
        // The question file is written before the encoded one, so a failure there leaves no
        // encoded file without its questions.
        QVERIFY(!std::filesystem::exists(dir.file("chosen.txt.qu1")));
        QCOMPARE(window->windowTitle(), QStringLiteral("暗証問題"));
    }

    // A name that is not UTF-8 reaches the window with U+FFFD for its bytes;
    // as a path that would name another file, so it is never taken.
    void aChosenPathThatCannotBeHeldExactlyIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("bytes that are not UTF-8") << QStringLiteral("/tmp/a\uFFFD\uFFFDb/plan.doc");
        // Half of a surrogate pair has no valid UTF-8 form, so converting it to a file name would
        // give a different name.
        QTest::newRow("a lone surrogate") << (QStringLiteral("/tmp/x") + QChar(0xD800));
    }
    void aChosenPathThatCannotBeHeldExactlyIsRefused() {
        QFETCH(QString, path);
        chooseFile(QStringLiteral("/tmp/earlier.doc"));
        // Chosen after a good path, to show that the refusal keeps the earlier one instead of
        // clearing the label.
        chooseFile(path);
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, inexactPathText(path));
        QVERIFY(shown[0].text.contains(QStringLiteral("名前を正確に扱えません")));
        QCOMPARE(pathLabel()->text(), QStringLiteral("/tmp/earlier.doc"));

        // Nor is such a path offered for obliteration: refused before the question.
        dialogs->queueFile(path);
        click("Command7");
        const auto refused = dialogs->takeMessages();
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0].text, inexactPathText(path));
    }

    void otherWindowsOpenOneAtATimeAndReenableTheMainWindow() {
        showActive();
        chooseFile(QStringLiteral("/tmp/keep.txt"));
        addEntry("q", "a");
        question()->setText(QStringLiteral("draft"));
        for (const char* opener : {"Command5", "Command6"}) {
            click(opener);
            ChildWindow* child = window->openChild();
            QVERIFY(child);
            QVERIFY(child->isVisible());
            QVERIFY(!window->isEnabled());
            // The window manager's close request is refused while it is open.
            QVERIFY(!windowManagerCloseAccepted());
            QVERIFY(window->isVisible());
            // Clicks on the disabled window have no effect.
            click("Command5");
            QCOMPARE(window->openChild(), child);

            // A QPointer turns null when its object is destroyed, so it can be watched after
            // close(), where the plain pointer would dangle. The deletion happens in the event
            // loop, hence the waiting check.
            QPointer<ChildWindow> closed = child;
            child->close();
            QTRY_VERIFY(closed.isNull());
            QVERIFY(window->isEnabled());
            QVERIFY(!window->openChild());
        }
        // One child for each opener: the clicks on the disabled window built none.
        QCOMPARE(childrenMade, 2);
        QVERIFY(windowManagerCloseAccepted());
        // The accepted close only hides the window, which the fixture still owns, so its controls
        // can be read. The path, the list, the half-typed question and the enabled button have all
        // survived two child windows.
        QCOMPARE(pathLabel()->text(), QStringLiteral("/tmp/keep.txt"));
        QCOMPARE(listLines(), QStringList{QStringLiteral("q\na")});
        QCOMPARE(question()->text(), QStringLiteral("draft"));
        QVERIFY(button("Command4")->isEnabled());
    }

    void obliterationStartsWithItsOwnChoice() {
        // Cancelling is enough to see how the dialog is asked for, and it must end the command
        // without a box. The title and the filter text differ from those of Command1, so the two
        // commands cannot share one fixed request.
        dialogs->queueCancel();
        click("Command7");
        QCOMPARE(dialogs->fileCalls.size(), 1);
        QCOMPARE(dialogs->fileCalls[0].filter, QStringLiteral("すべてのファイル|*.*"));
        QCOMPARE(dialogs->fileCalls[0].title, QStringLiteral("抹殺ファイルを選択"));
        QVERIFY(dialogs->messages.isEmpty());
    }
};

// Supplies main() with a QApplication, which widgets need before they are created. The moc output
// is included below because the Q_OBJECT class is defined in a source file; without it the test
// slots would not be found.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
