// SPDX-License-Identifier: MIT
// The windows on a desktop: the child windows belong to the main window,
// files dropped from a file manager, and what a screen reader is told.

#include "ui/compare_window/compare_window.hpp"
#include "tests/support/main_window_with_children.hpp"
#include "core/files/question_file.hpp"
#include "tests/support/question_file_writer.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "ui/run/command_gate.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/shown_text.hpp"
#include "tests/support/stalled_look.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <thread>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// A question file in the code page, named exactly name.
void writeQuestions(const fs::path& name, const std::u16string& question) {
    const fs::path stem = fs::path(name).replace_extension();
    writeQuestionFile(stem, {{question, u"a"}});
    fs::rename(stem.string() + ".mon", name);
}

std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

std::unique_ptr<QMimeData> fileDrag(const QString& path) { return urls({QUrl::fromLocalFile(path)}); }

struct DropAnswer {
    bool enterAccepted;
    bool dropAccepted;
    Qt::DropAction action;
};

// A drag entering the middle of target, then the drop there, as Qt delivers them.
DropAnswer dragAndDrop(QWidget* target, const QMimeData* data,
                       Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
    const QPoint middle(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(middle, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(middle), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

// Role and name of every object under the window, as a screen reader walks it.
QList<QPair<QAccessible::Role, QString>> accessibleTree(QWidget* window) {
    QList<QPair<QAccessible::Role, QString>> seen;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* child = face->child(i);
            if (!child) continue;
            seen.append({child->role(), child->text(QAccessible::Name)});
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return seen;
}

QStringList namesOfRole(QWidget* window, QAccessible::Role role) {
    QStringList names;
    for (const auto& [r, name] : accessibleTree(window))
        if (r == role) names << name;
    return names;
}

}  // namespace

class DesktopMannersTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<MainWindow> make;
    std::unique_ptr<TempDir> dir;
    QString plainFile, questionFile;

    QLabel* makePath() { return control<QLabel>(make.get(), "Label1"); }

    template <typename T>
    T* openChild(const char* opener) {
        click(make.get(), opener);
        auto* child = qobject_cast<T*>(make->openChild());
        if (!child) qFatal("no child window");
        return child;
    }

private slots:
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        make = mainWindowWithChildren(*dialogs);
        make->show();
        dir = std::make_unique<TempDir>();
        writeBytes(dir->file("plain.bin"), "data");
        writeQuestions(dir->file("plain.bin.mon"), u"最初の質問");
        plainFile = dir->qfile(QStringLiteral("plain.bin"));
        questionFile = dir->qfile(QStringLiteral("plain.bin.mon"));
    }

    void cleanup() {
        make.reset();
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
        QVERIFY(dialogs->messages.isEmpty());
        dialogs.reset();
        dir.reset();
    }

    void childWindowsBelongToTheMainWindowAndKeepTheProtocol_data() {
        QTest::addColumn<QString>("opener");
        QTest::newRow("復元") << "Command5";
        QTest::newRow("照合") << "Command6";
    }
    void childWindowsBelongToTheMainWindowAndKeepTheProtocol() {
        QFETCH(QString, opener);
        ChildWindow* child = openChild<ChildWindow>(opener.toLatin1().constData());
        QVERIFY(child->isVisible());
        QVERIFY(child->windowHandle());
        QCOMPARE(child->windowHandle()->transientParent(), make->windowHandle());
        // A top-level window of its own: disabling the main window leaves it enabled.
        QVERIFY(!child->parentWidget());
        QVERIFY(!make->isEnabled());
        QVERIFY(child->isEnabled());
        QVERIFY(control<QPushButton>(child, "Command1")->isEnabled());
        // Only its unload enables the main window again.
        QPointer<ChildWindow> closed = child;
        child->close();
        QTRY_VERIFY(closed.isNull());
        QVERIFY(make->isEnabled());
    }

    void aFileDroppedOnTheMainWindowIsChosen() {
        // On the window, and on a text box, which would otherwise paste the path.
        auto* question = control<QLineEdit>(make.get(), "Text1");
        for (QWidget* target : {static_cast<QWidget*>(make.get()), static_cast<QWidget*>(question)}) {
            makePath()->clear();
            const auto data = fileDrag(plainFile);
            const DropAnswer answer = dragAndDrop(target, data.get());
            QVERIFY(answer.enterAccepted);
            QVERIFY(answer.dropAccepted);
            // A move would make the file manager delete the file.
            QCOMPARE(answer.action, Qt::CopyAction);
            QTRY_COMPARE(makePath()->text(), plainFile);
            QCOMPARE(question->text(), QString());
        }
        // A source that offers only a link is answered with a link.
        makePath()->clear();
        const auto data = fileDrag(plainFile);
        const DropAnswer link = dragAndDrop(make.get(), data.get(), Qt::LinkAction);
        QCOMPARE(link.action, Qt::LinkAction);
        QTRY_COMPARE(makePath()->text(), plainFile);
        QVERIFY(dialogs->fileCalls.isEmpty());
    }

    void dropsThatCannotBeTakenAreRefused_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("two files") << "two";
        QTest::newRow("web address") << "http";
        QTest::newRow("file on another host") << "host";
        QTest::newRow("folder") << "folder";
        QTest::newRow("name not held exactly") << "bytes";
        QTest::newRow("move only") << "move";
        QTest::newRow("another window open") << "child";
        QTest::newRow("modal window open") << "modal";
    }
    void dropsThatCannotBeTakenAreRefused() {
        QFETCH(QString, what);
        std::unique_ptr<QMimeData> data = fileDrag(plainFile);
        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDialog modal;
        if (what == "two") data = urls({QUrl::fromLocalFile(plainFile), QUrl::fromLocalFile(questionFile)});
        if (what == "http") data = urls({QUrl(QStringLiteral("https://example.org/plain.bin"))});
        if (what == "host") data = urls({QUrl(QStringLiteral("file://elsewhere") + plainFile)});
        if (what == "folder") data = fileDrag(dir->qfile(QString()));
        if (what == "bytes") {
            // A name in Latin-1, which the windows' text cannot hold.
            // The name it would turn into exists, so a lossy way would choose it.
            writeBytes(dir->path() / std::string("caf\xe9.bin"), "x");
            writeBytes(dir->path() / std::string("caf\xef\xbf\xbd.bin"), "x");
            data = urls({QUrl::fromEncoded(
                QByteArray("file://") +
                QUrl::toPercentEncoding(QString::fromStdString(dir->path().string()), "/") + "/caf%E9.bin")});
        }
        if (what == "move") offered = Qt::MoveAction;
        if (what == "child") openChild<RestoreWindow>("Command5");
        if (what == "modal") {
            modal.setModal(true);
            modal.show();
            QVERIFY(QApplication::activeModalWidget());
        }
        const DropAnswer answer = dragAndDrop(make.get(), data.get(), offered);
        QVERIFY(!answer.enterAccepted);
        QVERIFY(!answer.dropAccepted);
        QTest::qWait(20);
        QCOMPARE(makePath()->text(), QString());
        QVERIFY(dialogs->messages.isEmpty());
    }

    // A drag is judged by its name: what stands at the name is asked once it
    // is dropped, off the window's thread, and a missing file or a folder is
    // told in a message naming it; nothing is taken.
    void aDroppedNameThatIsNoFileIsToldOnceLookedAt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "gone.bin" << QStringLiteral("ファイル「%1」が見つかりません。");
        QTest::newRow("folder") << "sub" << QStringLiteral("「%1」");
    }
    void aDroppedNameThatIsNoFileIsToldOnceLookedAt() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        fs::create_directory(dir->file("sub"));
        const QString path = dir->qfile(name);
        const auto data = fileDrag(path);
        QVERIFY(dragAndDrop(make.get(), data.get()).dropAccepted);
        QTRY_COMPARE(dialogs->messages.size(), 1);
        waitForCommand();
        const auto shown = dialogs->takeMessages();
        QVERIFY2(shown[0].text.contains(message.arg(path)), qPrintable(shown[0].text));
        QCOMPARE(makePath()->text(), QString());
    }

    // A file dropped from a device that stops answering: the look at it runs
    // off the window's thread, and the window goes on answering until it
    // returns; then the file is chosen.
    void aDropFromAHangingDeviceLeavesTheWindowAnswering() {
        writeBytes(dir->file("letter.txt"), "x");
        StalledLook look(dir->file("letter.txt"));
        const auto data = fileDrag(dir->qfile(QStringLiteral("letter.txt")));
        QVERIFY(dragAndDrop(make.get(), data.get()).dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(look.lookWaiting(), 5000);
        QVERIFY(look.lookedFrom() != std::this_thread::get_id());
        bool turned = false;
        QTimer::singleShot(10, [&] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(commandUnderWay());
        look.release();
        waitForCommand();
        QCOMPARE(makePath()->text(), dir->qfile(QStringLiteral("letter.txt")));
        QVERIFY(dialogs->messages.isEmpty());
    }

    void aQuestionFileDroppedOnTheRestoreWindowIsLoaded() {
        auto* rev = openChild<RestoreWindow>("Command5");
        auto* answer = control<QLineEdit>(rev, "Text1");
        auto* question = control<QLabel>(rev, "Label1");
        // Only question files, in any case of ".mon", on the window or on the answer box.
        writeQuestions(dir->file("UPPER.MON"), u"大文字の質問");
        const auto other = fileDrag(plainFile);
        QVERIFY(!dragAndDrop(rev, other.get()).dropAccepted);
        QVERIFY(!dragAndDrop(answer, other.get()).dropAccepted);

        const auto upper = fileDrag(dir->qfile(QStringLiteral("UPPER.MON")));
        QVERIFY(dragAndDrop(rev, upper.get()).dropAccepted);
        QTRY_COMPARE(question->text(), QStringLiteral("大文字の質問"));

        const auto data = fileDrag(questionFile);
        const DropAnswer dropped = dragAndDrop(answer, data.get());
        QVERIFY(dropped.dropAccepted);
        QCOMPARE(dropped.action, Qt::CopyAction);
        QTRY_COMPARE(question->text(), QStringLiteral("最初の質問"));
        QCOMPARE(control<QLabel>(rev, "Label2")->text(), QStringLiteral("問題 1"));
        QCOMPARE(answer->text(), QString());
        // The held question file shows as a tool tip, with no caption changed.
        QCOMPARE(shownToolTipUnbroken(question), QStringLiteral("問題ファイル：") + questionFile);
        QCOMPARE(rev->windowTitle(), QStringLiteral("復元"));
        QVERIFY(dialogs->fileCalls.isEmpty());
    }

    void aFileDroppedOnAPathOfTheCompareWindowChoosesThatSide() {
        auto* hikaku = openChild<CompareWindow>("Command6");
        auto* first = control<QLabel>(hikaku, "Label1");
        auto* second = control<QLabel>(hikaku, "Label2");
        auto* start = control<QPushButton>(hikaku, "Command3");
        // Elsewhere in the window nothing takes a file.
        const auto data = fileDrag(plainFile);
        QVERIFY(!dragAndDrop(control<QListWidget>(hikaku, "List1"), data.get()).enterAccepted);
        QVERIFY(!dragAndDrop(hikaku, data.get()).enterAccepted);

        QVERIFY(dragAndDrop(second, data.get()).dropAccepted);
        QTRY_COMPARE(second->text(), plainFile);
        QCOMPARE(first->text(), QString());
        QVERIFY(!start->isEnabled());
        const auto questions = fileDrag(questionFile);
        QVERIFY(dragAndDrop(first, questions.get()).dropAccepted);
        QTRY_COMPARE(first->text(), questionFile);
        QCOMPARE(second->text(), plainFile);
        QVERIFY(start->isEnabled());
        QVERIFY(dialogs->fileCalls.isEmpty());
    }

    void screenReadersTellTheControlsApart() {
        QCOMPARE(shownText(control<QLineEdit>(make.get(), "Text1")), QStringLiteral("問題"));
        QCOMPARE(shownText(control<QLineEdit>(make.get(), "Text2")), QStringLiteral("解答"));
        QCOMPARE(namesOfRole(make.get(), QAccessible::EditableText),
                 (QStringList{QStringLiteral("問題"), QStringLiteral("解答")}));
        QCOMPARE(namesOfRole(make.get(), QAccessible::List), QStringList{QStringLiteral("問題の一覧")});

        auto* rev = openChild<RestoreWindow>("Command5");
        QCOMPARE(namesOfRole(rev, QAccessible::EditableText), QStringList{QStringLiteral("解答")});
        rev->close();
        QTRY_VERIFY(!make->openChild());

        auto* hikaku = openChild<CompareWindow>("Command6");
        QCOMPARE(shownText(control<QLabel>(hikaku, "Label1")), QStringLiteral("比較対照①"));
        QCOMPARE(shownText(control<QLabel>(hikaku, "Label2")), QStringLiteral("比較対照②"));
        QCOMPARE(namesOfRole(hikaku, QAccessible::List), QStringList{QStringLiteral("照合の結果")});
        // The chosen path is read after the side's name.
        dialogs->queueFile(plainFile);
        click(hikaku, "Command1");
        QCOMPARE(QAccessible::queryAccessibleInterface(control<QLabel>(hikaku, "Label1"))
                     ->text(QAccessible::Description),
                 plainFile);
    }

    void screenReadersKnowTheWindowsAndTheQuestionAsked() {
        const auto roleOf = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->role();
        };
        const auto describe = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
        };
        QCOMPARE(roleOf(make.get()), QAccessible::Window);  // a frame on the accessibility bus

        auto* hikaku = openChild<CompareWindow>("Command6");
        QCOMPARE(roleOf(hikaku), QAccessible::Dialog);
        // Both buttons say 読込; their names say which file each chooses.
        for (const char* button : {"Command1", "Command2"})
            QCOMPARE(control<QPushButton>(hikaku, button)->text(), QStringLiteral("読込"));
        QCOMPARE(namesOfRole(hikaku, QAccessible::Button),
                 (QStringList{QStringLiteral("比較対照①のファイルを読込"),
                              QStringLiteral("比較対照②のファイルを読込"), QStringLiteral("照合開始")}));
        hikaku->close();
        QTRY_VERIFY(!make->openChild());

        auto* rev = openChild<RestoreWindow>("Command5");
        QCOMPARE(roleOf(rev), QAccessible::Dialog);
        auto* answer = control<QLineEdit>(rev, "Text1");
        QCOMPARE(describe(answer), QStringLiteral("問題ファイルを読み込んでください。"));
        writeQuestionFile(dir->file("two"), {{u"最初の質問", u"a"}, {u"二番目の<b>質問</b>", u"b"}});
        rev->loadQuestionFile(dir->qfile(QStringLiteral("two.mon")));
        // The answer box is described by the question it answers, at every step.
        QTRY_COMPARE(describe(answer), QStringLiteral("最初の質問"));
        click(rev, "Command2");
        QCOMPARE(describe(answer), QStringLiteral("二番目の<b>質問</b>"));
        click(rev, "Command4");
        QCOMPARE(describe(answer), QStringLiteral("最初の質問"));
        click(rev, "Command2");
        click(rev, "Command2");
        QVERIFY(describe(answer).startsWith(QStringLiteral("すべての問題は終了しました。")));
        // The tool tip reaches the tree as text, not markup.
        const QString tip = QStringLiteral("問題ファイル：") + dir->qfile(QStringLiteral("two.mon"));
        QCOMPARE(describe(control<QLabel>(rev, "Label2")), tip);
    }
};

QTEST_MAIN(DesktopMannersTest)
#include "desktop_manners_test.moc"
