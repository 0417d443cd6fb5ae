// SPDX-License-Identifier: MIT
// The file the tool is started with, as a file manager passes it.

#include "tests/support/main_window_with_children.hpp"
#include "core/files/question_file.hpp"
#include "tests/support/question_file_writer.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "app/startup_file.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"
#include "tests/support/stalled_look.hpp"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

// Drives the start-up file handling through a real main window whose dialogs are scripted. Before
// each test init builds fresh dialogs, window and folder. A test typically passes arguments to
// openStartupFiles, lets the command finish with waitForCommand, and then looks at three places:
// the child window, the path in the main window's Label1 and the recorded messages. Afterwards
// cleanup checks that no scripted answer was left over.
class StartupFileTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<MainWindow> make;
    std::unique_ptr<TempDir> dir;

    // An empty text here means that no file has been chosen for encoding, which is how the tests
    // tell that outcome from an opened restore window or a refusal.
    QString makePath() { return labelOf(make.get(), "Label1"); }
    static QString labelOf(QWidget* window, const char* name) {
        return control<QLabel>(window, name)->text();
    }
    std::string file(const char* name) { return dir->file(name).string(); }

private slots:
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        make = mainWindowWithChildren(*dialogs);
        make->show();
        dir = std::make_unique<TempDir>();
        writeBytes(dir->file("letter.txt"), "text");
        // The writer adds .mon to the name it is given, so this makes letter.txt.mon beside
        // letter.txt and the next line makes OLD.mon.
        writeQuestionFile(dir->file("letter.txt"), {{u"宛先は？", u"a"}});
        writeQuestionFile(dir->file("OLD"), {{u"古い質問", u"a"}});
        // Gives the suffix in capitals, so that tests can show it is recognised, and found from
        // OLD.qu1, whatever its case.
        fs::rename(dir->file("OLD.mon"), dir->file("OLD.MON"));
        // Needed by the relative path test, whose path goes through sub and back out.
        fs::create_directory(dir->file("sub"));
    }

    void cleanup() {
        // The window goes before the dialogs it was built on, the reverse of the order in init, so
        // it is never left holding a destroyed object.
        make.reset();
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
        dialogs.reset();
        dir.reset();
    }

    void noArgumentChangesNothing() {
        openStartupFiles(*make, *dialogs, {});
        waitForCommand();
        QVERIFY(!make->openChild());
        QCOMPARE(makePath(), QString());
        QVERIFY(dialogs->messages.isEmpty());
    }

    void aQuestionFileOpensTheRestoreWindowLoaded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        QTest::newRow("lower case") << "letter.txt.mon"
                                    << "宛先は？";
        QTest::newRow("upper case") << "OLD.MON"
                                    << "古い質問";
    }
    void aQuestionFileOpensTheRestoreWindowLoaded() {
        QFETCH(QString, name);
        QFETCH(QString, question);
        openStartupFiles(*make, *dialogs, {file(name.toUtf8().constData())});
        waitForCommand();
        auto* rev = qobject_cast<RestoreWindow*>(make->openChild());
        QVERIFY(rev);
        QVERIFY(rev->isVisible());
        // The restore window must belong to the main window, which is also disabled while the
        // child is open.
        QCOMPARE(rev->windowHandle()->transientParent(), make->windowHandle());
        QVERIFY(!make->isEnabled());
        QCOMPARE(labelOf(rev, "Label2"), QStringLiteral("問題 1"));
        QCOMPARE(labelOf(rev, "Label1"), question);
        QVERIFY(control<QPushButton>(rev, "Command2")->isEnabled());
        // Label1 exists in both windows: in the child it shows the question, while in the main
        // window it must stay empty, because a question file is not a file to encode.
        QCOMPARE(makePath(), QString());
        QVERIFY(dialogs->messages.isEmpty());
        QVERIFY(dialogs->fileCalls.isEmpty());
    }

    void anEncodedFileOpensTheRestoreWindowWithItsQuestionFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        QTest::newRow("beside letter.txt.mon") << "letter.txt.qu1"
                                               << "宛先は？";
        // Swapping the suffix gives OLD.mon, but the folder holds only OLD.MON, so this row passes
        // only if the search ignores the suffix's case.
        QTest::newRow("beside OLD.MON") << "OLD.qu1"
                                        << "古い質問";
        QTest::newRow("suffix in capitals") << "letter.txt.QU1"
                                            << "宛先は？";
    }
    void anEncodedFileOpensTheRestoreWindowWithItsQuestionFile() {
        QFETCH(QString, name);
        QFETCH(QString, question);
        // The content is not a real encoding; the test needs only the name to lead to the question
        // file.
        writeBytes(dir->file(name.toUtf8().constData()), "scrambled");
        openStartupFiles(*make, *dialogs, {file(name.toUtf8().constData())});
        waitForCommand();
        auto* rev = qobject_cast<RestoreWindow*>(make->openChild());
        QVERIFY(rev);
        QTRY_COMPARE(labelOf(rev, "Label1"), question);  // the file is read after the window is up
        QCOMPARE(makePath(), QString());
        QVERIFY(dialogs->messages.isEmpty());
    }

    void anEncodedFileWithoutItsQuestionFileNamesTheOneLookedFor() {
        writeBytes(dir->file("photo.jpg.qu1"), "scrambled");
        // Another question file in the folder is not taken for it.
        writeBytes(dir->file("photo.mon"), "別の質問\r\n");
        openStartupFiles(*make, *dialogs, {file("photo.jpg.qu1")});
        waitForCommand();
        const QList<MessageCall> messages = dialogs->takeMessages();
        QCOMPARE(messages.size(), 1);
        // Only the last suffix is exchanged: photo.jpg.qu1 leads to photo.jpg.mon, with .jpg kept,
        // and the message gives the full path.
        QVERIFY2(
            messages[0].text.contains(QStringLiteral("「") + dir->qfile(QStringLiteral("photo.jpg.mon")) +
                                      QStringLiteral("」が見つかりません")),
            qPrintable(messages[0].text));
        QVERIFY(!make->openChild());
        QCOMPARE(makePath(), QString());
    }

    // A file on a device that stops answering: the look at it runs off the
    // window's thread, and the window goes on answering until it returns.
    void aStartupFileOnAHangingDeviceLeavesTheWindowAnswering() {
        StalledLook look(dir->file("letter.txt"));
        openStartupFiles(*make, *dialogs, {file("letter.txt")});
        QTRY_VERIFY_WITH_TIMEOUT(look.lookWaiting(), 60000);
        QVERIFY(look.lookedFrom() != std::this_thread::get_id());
        // The timer can fire only if this thread's event loop still runs, so turned proves that
        // the stalled look does not block the window.
        bool turned = false;
        QTimer::singleShot(10, [&] { turned = true; });
        QTRY_VERIFY(turned);
        // The command still counts as running while its look is stuck, even though the window
        // answers.
        QVERIFY(commandUnderWay());
        // The look has to be released before waitForCommand, which would otherwise wait for a
        // command that cannot finish.
        look.release();
        waitForCommand();
        QCOMPARE(makePath(), dir->qfile(QStringLiteral("letter.txt")));
        QVERIFY(dialogs->messages.isEmpty());
    }

    // The start-up refusal is a command's box: while it is up, no other
    // command starts, not even by an accessibility press that lands later.
    void noCommandStartsWhileTheStartupRefusalIsUp() {
        // The hook is set before the files are opened, because it has to run while the refusal box
        // is up.
        dialogs->whileNextNoticeShown([&] {
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(control<QPushButton>(make.get(), "Command7"));
            // Inside the lambda a failed QVERIFY leaves only the lambda; the test is marked as
            // failed but its body goes on.
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTest::qWait(300);  // the animated click lands while the box is up
        });
        openStartupFiles(*make, *dialogs, {file("letter.txt"), file("OLD.MON")});
        waitForCommand();
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("開けるファイルは 1 件だけです。")));
        // No file dialog was asked for, so the press on Command7 started nothing.
        QVERIFY(dialogs->fileCalls.isEmpty());
    }

    // letter.txt has a question file beside it, yet it is still chosen for encoding: the
    // argument's own suffix decides, not its neighbours.
    void anyOtherFileIsChosenForEncoding() {
        openStartupFiles(*make, *dialogs, {file("letter.txt")});
        waitForCommand();
        QVERIFY(!make->openChild());
        QCOMPARE(makePath(), dir->qfile(QStringLiteral("letter.txt")));
        QVERIFY(make->isEnabled());
        QVERIFY(dialogs->messages.isEmpty());
    }

    void aRelativePathIsTakenFromTheWorkingFolder() {
        // The working folder belongs to the whole process, so it is put back before the first
        // check, since a failing check returns at once and would leave later tests in a removed
        // folder.
        const fs::path before = fs::current_path();
        fs::current_path(dir->path());
        openStartupFiles(*make, *dialogs, {"./sub/.././/letter.txt"});
        waitForCommand();
        fs::current_path(before);
        // "." and doubled slashes go; ".." stays, since a link may stand before it.
        QCOMPARE(makePath(), dir->qfile(QStringLiteral("sub/../letter.txt")));
        // An absolute path does not depend on the working folder; here the doubled slash, the dot
        // and the trailing slash all go.
        QCOMPARE(absoluteStartupPath("/a//b/./c/"), fs::path("/a/b/c"));
    }

    void badArgumentsAreRefusedWithAMessageNamingThem_data() {
        QTest::addColumn<QStringList>("arguments");  // $ = the scratch folder
        QTest::addColumn<QStringList>("shown");      // parts of the message
        QTest::newRow("two files") << QStringList{"$/letter.txt", "$/OLD.MON"}
                                   << QStringList{"開けるファイルは 1 件だけです。次の 2 件が渡されました：",
                                                  "「$/letter.txt」", "「$/OLD.MON」"};
        QTest::newRow("missing") << QStringList{"$/gone.mon"}
                                 << QStringList{"ファイル「$/gone.mon」が見つかりません。"};
        // letter.txt is a plain file, so nothing can lie below it. The system reports this
        // differently from a missing name, but the user is to get the same message.
        QTest::newRow("missing folder") << QStringList{"$/letter.txt/x"} << QStringList{"が見つかりません。"};
        QTest::newRow("folder") << QStringList{"$"} << QStringList{"「$」を開けませんでした。", "フォルダー"};
        QTest::newRow("empty") << QStringList{""} << QStringList{"開くファイルの名前が空です。"};
        // A leading dash does not make the argument an option: it is taken as a file name, and the
        // message shows it at the end of the path.
        QTest::newRow("option-like name")
            << QStringList{"-style"} << QStringList{"-style」が見つかりません。"};
    }
    void badArgumentsAreRefusedWithAMessageNamingThem() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, shown);
        const QString folder = QString::fromStdString(dir->path().string());
        std::vector<std::string> given;
        // replace changes the string it is called on, so it works on a copy and leaves the fetched
        // row as it was.
        for (const QString& a : arguments) given.push_back(QString(a).replace(u'$', folder).toStdString());
        openStartupFiles(*make, *dialogs, given);
        waitForCommand();
        const QList<MessageCall> messages = dialogs->takeMessages();
        QCOMPARE(messages.size(), 1);
        for (const QString& part : shown)
            QVERIFY2(messages[0].text.contains(QString(part).replace(u'$', folder)),
                     qPrintable(messages[0].text));
        QCOMPARE(messages[0].style, MessageStyle::OkOnly);
        QVERIFY(!make->openChild());
        QCOMPARE(makePath(), QString());
    }

    void aNameTheWindowsCannotHoldIsRefused() {
        // Latin-1 bytes: as text they would read as another name.
        const std::string latin1 = (dir->path() / std::string("caf\xe9.mon")).string();
        writeBytes(latin1, "質問\r\n");
        // This is the name the Latin-1 one turns into when its bad byte is decoded to U+FFFD.
        // Because that file exists, a lossy conversion would open it without complaint instead of
        // failing.
        writeBytes(dir->path() / std::string("caf\xef\xbf\xbd.mon"), "別の質問\r\n");
        openStartupFiles(*make, *dialogs, {latin1});
        waitForCommand();
        const QList<MessageCall> messages = dialogs->takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.contains(QStringLiteral("扱えない文字")));
        QVERIFY(!make->openChild());
    }

    void onceShownWaitsForTheWindowToBeOnTheScreen() {
        // A message over a window the window manager has not placed yet goes
        // to the screen's corner: nothing opens before the window shows.
        auto later = mainWindowWithChildren(*dialogs);
        openStartupFilesOnceShown(*later, *dialogs, {file("gone.mon")});
        QCoreApplication::processEvents();
        // Event handling alone must not bring up the message while the window is still hidden.
        QVERIFY(dialogs->messages.isEmpty());
        later->show();
        QVERIFY(QTest::qWaitForWindowExposed(later.get()));
        QTRY_COMPARE(dialogs->messages.size(), 1);
        // Taking the messages also empties the list, so the last check sees only what the second
        // showing adds.
        QVERIFY(dialogs->takeMessages()[0].text.contains(QStringLiteral("gone.mon」が見つかりません。")));
        // Once only.
        later->hide();
        later->show();
        QVERIFY(QTest::qWaitForWindowExposed(later.get()));
        // Events are handled twice so that work queued during the first round also gets its turn
        // before the list is checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(dialogs->messages.isEmpty());
    }

    void aLongListOfFilesIsCut() {
        const std::vector<std::string> many(40, file("letter.txt"));
        openStartupFiles(*make, *dialogs, many);
        waitForCommand();
        const QList<MessageCall> messages = dialogs->takeMessages();
        QCOMPARE(messages.size(), 1);
        // Repeated arguments are counted, not merged: of the 40 equal names 5 are written out, and
        // the last line stands for the other 35.
        QCOMPARE(messages[0].text.count(QStringLiteral("letter.txt")), 5);
        QVERIFY(messages[0].text.contains(QStringLiteral("\nほか 35 件")));
    }
};

QTEST_MAIN(StartupFileTest)
#include "startup_file_test.moc"
