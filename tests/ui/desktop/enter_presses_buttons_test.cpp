// SPDX-License-Identifier: MIT
// Enter on a focused button presses it, through the window as a key from the
// keyboard arrives; Enter and an input method's commit in a text box press
// nothing.

#include "ui/desktop/enter_presses_buttons.hpp"
#include "tests/support/main_window_with_children.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/window_controls.hpp"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>

using namespace anshou;
using namespace anshou::testing;

// Drives Enter handling with key events sent to the QWindow rather than to a widget, so each key
// finds its target by focus and passes whatever installEnterPressesButtons set up on the
// application. That set-up happens once for the run, while init and cleanup give each test row a
// fresh main window. pressOn must focus a control before it sends the key. Results are read from
// effects: an opened child window, rows in the list, a click count or the text left in a box.
class EnterPressesButtonsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    // Declared after dialogs, so it is destroyed first even where cleanup has not run.
    std::unique_ptr<MainWindow> make;

    // Focus on the control, then the key to the window, as the keyboard sends it.
    void pressOn(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        control->setFocus();
        // A failure here returns from pressOn alone: the key is not sent, but the calling test
        // runs on.
        QVERIFY(control->hasFocus());
        QTest::keyClick(make->windowHandle(), key, modifiers);
    }

private slots:
    void initTestCase() { installEnterPressesButtons(*qApp); }

    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        make = mainWindowWithChildren(*dialogs);
        make->show();
        make->activateWindow();
        // hasFocus() is true only in the active window, so without this wait pressOn could fail.
        QVERIFY(QTest::qWaitForWindowActive(make.get()));
    }
    void cleanup() {
        make.reset();
        dialogs.reset();
    }

    void enterOnAFocusedButtonPressesIt_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return on ファイルの照合") << "Command6" << int(Qt::NoModifier);
        QTest::newRow("keypad Enter on ファイルの復元") << "Command5" << int(Qt::KeypadModifier);
    }
    void enterOnAFocusedButtonPressesIt() {
        QFETCH(QString, button);
        QFETCH(int, modifiers);
        // The keypad row sends Key_Enter with KeypadModifier, the other row Key_Return with no
        // modifier.
        const Qt::Key key = modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
        pressOn(control<QPushButton>(make.get(), button.toLatin1().constData()), key,
                Qt::KeyboardModifiers(modifiers));
        // Checked first because the next line dereferences the pointer; a failed QVERIFY leaves
        // the test.
        QVERIFY(make->openChild());
        QCOMPARE(make->openChild()->isVisible(), true);
    }

    void controlEnterPressesNothingAndEnterAddsTheQuestion() {
        pressOn(control<QPushButton>(make.get(), "Command6"), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!make->openChild());
        auto* add = control<QPushButton>(make.get(), "Command2");
        auto* list = control<QListWidget>(make.get(), "List1");
        control<QLineEdit>(make.get(), "Text1")->setText(QStringLiteral("質問"));
        control<QLineEdit>(make.get(), "Text2")->setText(QStringLiteral("答え"));
        pressOn(add, Qt::Key_Return);
        QCOMPARE(list->count(), 1);
    }

    void enterHeldDownPressesOnce() {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("了解"), &window);
        int presses = 0;
        connect(button, &QPushButton::clicked, [&] { ++presses; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        // One real press, then three marked as auto-repeat: four press events that must give one
        // click.
        QTest::simulateEvent(window.windowHandle(), true, Qt::Key_Return, Qt::NoModifier, QString(), false);
        for (int i = 0; i < 3; ++i)
            QTest::simulateEvent(window.windowHandle(), true, Qt::Key_Return, Qt::NoModifier, QString(),
                                 true);
        // The release comes before the count, so a click made on release would be counted too.
        QTest::simulateEvent(window.windowHandle(), false, Qt::Key_Return, Qt::NoModifier, QString(), false);
        QCOMPARE(presses, 1);
    }

    void enterAndAnInputMethodsCommitInATextBoxPressNothing() {
        auto* question = control<QLineEdit>(make.get(), "Text1");
        auto* list = control<QListWidget>(make.get(), "List1");
        // With the answer already filled, an Enter that wrongly pressed the add button could show
        // up as a row in the list.
        control<QLineEdit>(make.get(), "Text2")->setText(QStringLiteral("答え"));
        question->setFocus();
        // Composing, then the commit that the input method's Enter sends.
        QInputMethodEvent composing(QStringLiteral("しつもん"), {});
        QApplication::sendEvent(question, &composing);
        // Its preedit text is empty, so sending it ends the composition: the box holds 質問 alone,
        // without しつもん.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("質問"));
        QApplication::sendEvent(question, &commit);
        QCOMPARE(question->text(), QStringLiteral("質問"));
        QTest::keyClick(make->windowHandle(), Qt::Key_Return);
        QTest::keyClick(make->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(question->hasFocus());
        QCOMPARE(question->text(), QStringLiteral("質問"));
        QCOMPARE(list->count(), 0);
        QVERIFY(!make->openChild());
    }
};

QTEST_MAIN(EnterPressesButtonsTest)
#include "enter_presses_buttons_test.moc"
