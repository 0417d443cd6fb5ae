// SPDX-License-Identifier: MIT
#include "ui/main_window/obliteration/obliteration_command.hpp"

#include "ui/adapters/file_error_text.hpp"
#include "core/files/obliterate.hpp"
#include "ui/adapters/paths.hpp"
#include "tests/support/run_clock.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>

namespace anshou {

namespace fs = std::filesystem;
using testing::MessageCall;
using testing::readBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::TestRunClock;
using testing::waitForCommand;
using testing::writeBytes;

namespace {

// What the file held, and whether the cursor waited, just before the delete.
class DeleteWatcher : public ObliterationObserver {
public:
    // Reads the file while it still stands at its path, because the test regains control only
    // after the command has ended and the file may be gone.
    void beforeDelete(const fs::path& path) override {
        bytes = readBytes(path);
        // overrideCursor() returns null when no override is set, so the pointer is tested before
        // its shape. The state has to be taken here, as the tests expect no override once the
        // command has ended.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorWaited = cursor && cursor->shape() == Qt::WaitCursor;
    }
    // Stays without a value unless beforeDelete ran, so !watcher.bytes shows that the delete was
    // never reached. An empty file still gives a value, a string of length 0, and so is told apart
    // from no delete at all.
    std::optional<std::string> bytes;
    bool cursorWaited = false;
};

const QString kConfirmTitle = QStringLiteral("ファイルの抹殺");

QString confirmation(const QString& path) {
    return path + QStringLiteral("を完全に削除します\n復元できませんがよろしいですか？");
}

// What stands at the chosen path before the command.
enum class Planted { Nothing, Folder, SymbolicLink, HardLink };
// What is done to the path while the question is up.
enum class Change { MovedAway, SwappedForALink, AnotherFileInItsPlace, NameAdded };

}  // namespace
}  // namespace anshou

// The macro specialises a template of Qt's at global scope, so the namespace is closed around it
// and the enums are fully qualified. It has to come before addColumn and QFETCH use the two types.
Q_DECLARE_METATYPE(anshou::Planted)
Q_DECLARE_METATYPE(anshou::Change)

namespace anshou {

// Each test queues the dialog answers, runs the command, waits for it, and then checks the
// recorded messages and the disk. Qt Test finds the private slots by name and pairs each test with
// the slot of the same name ending in _data, so both must be renamed together.
class ObliterationCommandTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row as well as every test, so no row sees the files,
    // queued answers or messages of another.
    void init();

    void confirmedFileIsZeroedThenDeleted_data();
    void confirmedFileIsZeroedThenDeleted();
    void cancelOrNoLeavesTheFileAlone_data();
    void cancelOrNoLeavesTheFileAlone();
    void refusedBeforeTheQuestion_data();
    void refusedBeforeTheQuestion();
    void pathChangedDuringTheQuestion_data();
    void pathChangedDuringTheQuestion();
    void failureShowsTheReasonAndNoEndMessage();
    void wantOfMemoryIsShownAsAMessage();

private:
    // A failed QCOMPARE returns from this helper only; the calling test is marked as failed but
    // runs on. Callers check the number of messages first, so that the reference passed in is
    // valid.
    void expectConfirmation(const MessageCall& call, const QString& path) {
        QCOMPARE(call.text, confirmation(path));
        QCOMPARE(call.style, MessageStyle::YesNoCritical);
        QCOMPARE(call.title, kConfirmTitle);
    }

    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<QWidget> window_;
    // Held still: however slow the machine, no progress dialog turns the
    // waiting cursor into the busy one before the delete is watched.
    std::unique_ptr<TestRunClock> clock_;
};

void ObliterationCommandTest::init() {
    dialogs_ = std::make_unique<ScriptedDialogs>();
    dir_ = std::make_unique<TempDir>();
    window_ = std::make_unique<QWidget>();
    // A known title lets the tests see that the window bears the same one after the command.
    window_->setWindowTitle(QStringLiteral("暗証問題"));
    // Assigning alone would build the new clock before destroying the old one, so the two would
    // overlap.
    clock_.reset();  // first: the new clock must not save the last test's as the real one
    clock_ = std::make_unique<TestRunClock>();
}

void ObliterationCommandTest::confirmedFileIsZeroedThenDeleted_data() {
    QTest::addColumn<QByteArray>("content");
    // No byte is zero, so the original content cannot pass for an overwritten one. A zero would
    // also end the literal early in this QByteArray constructor.
    QTest::newRow("five bytes") << QByteArray("\x01\x02\x03\x04\x05");
    // With nothing to overwrite, the delete must still take place and be reported.
    QTest::newRow("empty") << QByteArray();
}

void ObliterationCommandTest::confirmedFileIsZeroedThenDeleted() {
    QFETCH(QByteArray, content);
    const QString path = dir_->qfile(QStringLiteral("秘密.txt"));
    writeBytes(pathFromQString(path), content.toStdString());
    dialogs_->queueFile(path);
    dialogs_->queueAnswer(kAnswerYes);

    DeleteWatcher watcher;
    // The command is given the watcher's address, so the watcher is declared first and stays in
    // scope until waitForCommand has returned.
    runObliterationCommand(window_.get(), *dialogs_, &watcher);
    waitForCommand();

    QCOMPARE(dialogs_->fileCalls.size(), 1);
    QCOMPARE(dialogs_->fileCalls[0].filter, QStringLiteral("すべてのファイル|*.*"));
    QCOMPARE(dialogs_->fileCalls[0].title, QStringLiteral("抹殺ファイルを選択"));
    // The length must be kept as well as the bytes cleared: five bytes in give five zeros, and the
    // empty file gives an empty string.
    QCOMPARE(watcher.bytes, std::string(content.size(), '\0'));
    QVERIFY(watcher.cursorWaited);
    // Together with the check above: the waiting cursor was up just before the delete and is taken
    // off by the end.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(window_->windowTitle(), QStringLiteral("暗証問題"));
    QVERIFY(!fs::exists(pathFromQString(path)));

    QCOMPARE(dialogs_->messages.size(), 2);
    expectConfirmation(dialogs_->messages[0], path);
    QCOMPARE(dialogs_->messages[1].text, path + QStringLiteral("を削除しました。"));
    QCOMPARE(dialogs_->messages[1].style, MessageStyle::OkOnly);
    QCOMPARE(dialogs_->messages[1].title, QString());
}

void ObliterationCommandTest::cancelOrNoLeavesTheFileAlone_data() {
    // False stops at the file choice, before any question; true goes on to the question and
    // answers no.
    QTest::addColumn<bool>("chosen");
    QTest::newRow("choice cancelled") << false;
    QTest::newRow("answered no") << true;
}

void ObliterationCommandTest::cancelOrNoLeavesTheFileAlone() {
    QFETCH(bool, chosen);
    const QString path = dir_->qfile(QStringLiteral("keep"));
    writeBytes(pathFromQString(path), "still here");
    if (chosen) {
        dialogs_->queueFile(path);
        dialogs_->queueAnswer(kAnswerNo);
    } else {
        dialogs_->queueCancel();
    }

    DeleteWatcher watcher;
    runObliterationCommand(window_.get(), *dialogs_, &watcher);
    waitForCommand();

    QCOMPARE(readBytes(pathFromQString(path)), std::string("still here"));
    QVERIFY(!watcher.bytes);
    QCOMPARE(dialogs_->messages.size(), chosen ? 1 : 0);
    if (chosen) expectConfirmation(dialogs_->messages[0], path);
    // When the choice is cancelled no message is expected, so the checks above would also hold for
    // a command that did nothing. The script shows whether the dialog was asked for.
    QVERIFY(dialogs_->scriptConsumed());
}

void ObliterationCommandTest::refusedBeforeTheQuestion_data() {
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QStringList>("said");  // besides the path
    QTest::newRow("missing") << Planted::Nothing << QStringList{QStringLiteral("見つかりません")};
    QTest::newRow("folder") << Planted::Folder << QStringList{QStringLiteral("フォルダー")};
    // The expected text is given in pieces because the link's target lies in a temporary folder
    // whose path is not known here.
    QTest::newRow("symbolic link") << Planted::SymbolicLink
                                   << QStringList{QStringLiteral("シンボリックリンク（リンク先："),
                                                  QStringLiteral("他方"), QStringLiteral("抹殺できません。")};
    // The file has two names, the chosen one and 他方, so the message counts 2 - 1 = 1 other name.
    QTest::newRow("hard link") << Planted::HardLink
                               << QStringList{QStringLiteral(
                                      "ほかにも名前（ハードリンク）が1つあるため、抹殺できません。")};
}

// Nothing that cannot be obliterated is put to the user as a question.
void ObliterationCommandTest::refusedBeforeTheQuestion() {
    QFETCH(Planted, planted);
    QFETCH(QStringList, said);
    const QString path = dir_->qfile(QStringLiteral("選択"));
    const fs::path chosen = pathFromQString(path);
    const fs::path other = pathFromQString(dir_->qfile(QStringLiteral("他方")));
    // Written in every row, though only the two link rows use it, so that the check of its bytes
    // below needs no special case.
    writeBytes(other, "another name's bytes");
    switch (planted) {
        case Planted::Nothing:
            break;
        case Planted::Folder:
            fs::create_directory(chosen);
            break;
        case Planted::SymbolicLink:
            fs::create_symlink(other, chosen);
            break;
        case Planted::HardLink:
            fs::create_hard_link(other, chosen);
            break;
    }
    // No answer is queued, since the command must refuse before it asks anything.
    dialogs_->queueFile(path);

    DeleteWatcher watcher;
    runObliterationCommand(window_.get(), *dialogs_, &watcher);
    waitForCommand();

    QCOMPARE(dialogs_->messages.size(), 1);
    const MessageCall& shown = dialogs_->messages[0];
    QCOMPARE(shown.style, MessageStyle::OkOnly);
    QCOMPARE(shown.title, QString());
    QVERIFY2(shown.text.contains(path), qPrintable(shown.text));
    for (const QString& words : said) QVERIFY2(shown.text.contains(words), qPrintable(shown.text));
    QVERIFY(!watcher.bytes);
    // Zeroing through either kind of link would have destroyed these bytes.
    QCOMPARE(readBytes(other), std::string("another name's bytes"));
    // symlink_status looks at the link itself, where a plain exists would follow it to the other
    // file. Whatever was planted must remain, and in the missing row nothing may appear.
    QCOMPARE(fs::exists(fs::symlink_status(chosen)), planted != Planted::Nothing);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(window_->windowTitle(), QStringLiteral("暗証問題"));
}

void ObliterationCommandTest::pathChangedDuringTheQuestion_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("said");
    QTest::newRow("moved away") << Change::MovedAway << QStringLiteral("見つかりません");
    QTest::newRow("swapped for a link") << Change::SwappedForALink << QStringLiteral("置き換えられた");
    QTest::newRow("another file in its place")
        << Change::AnotherFileInItsPlace << QStringLiteral("置き換えられた");
    QTest::newRow("another name added") << Change::NameAdded << QStringLiteral("ハードリンク");
}

// While the user reads the question, the path is made to name something else.
void ObliterationCommandTest::pathChangedDuringTheQuestion() {
    QFETCH(Change, change);
    QFETCH(QString, said);
    const QString path = dir_->qfile(QStringLiteral("秘密.txt"));
    const fs::path chosen = pathFromQString(path);
    const fs::path moved = pathFromQString(dir_->qfile(QStringLiteral("移動先.txt")));
    const fs::path other = pathFromQString(dir_->qfile(QStringLiteral("他方.txt")));
    writeBytes(chosen, "the confirmed file");
    writeBytes(other, "another file");
    dialogs_->queueFile(path);
    // The callback makes its change after the path was chosen but before the command acts on the
    // yes, so checks made before the question no longer hold. It captures locals by reference,
    // which live until the command has finished.
    dialogs_->queueAnswer(kAnswerYes, [&] {
        switch (change) {
            case Change::MovedAway:
                fs::rename(chosen, moved);
                break;
            case Change::SwappedForALink:
                // The rename comes first because create_symlink fails when the name is already
                // taken.
                fs::rename(chosen, moved);
                fs::create_symlink(other, chosen);
                break;
            case Change::AnotherFileInItsPlace:
                fs::rename(chosen, moved);
                // The newcomer is an ordinary file with a single name, so looking for folders and
                // links is not enough to notice it; it has to be recognised as a different file.
                fs::copy_file(other, chosen);
                break;
            case Change::NameAdded:
                // The path still names the confirmed file, but its link count rises from 1 to 2,
                // and deleting one name would leave the other.
                fs::create_hard_link(chosen, moved);
                break;
        }
    });

    DeleteWatcher watcher;
    runObliterationCommand(window_.get(), *dialogs_, &watcher);
    waitForCommand();

    QCOMPARE(dialogs_->messages.size(), 2);
    expectConfirmation(dialogs_->messages[0], path);
    const MessageCall& shown = dialogs_->messages[1];
    QCOMPARE(shown.style, MessageStyle::OkOnly);
    QVERIFY2(shown.text.contains(path), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(said), qPrintable(shown.text));
    QVERIFY(!watcher.bytes);
    // After a rename this is the confirmed file under its new name; with a name added it is the
    // same file as the chosen path. In each case it must not have been zeroed.
    QCOMPARE(readBytes(moved), std::string("the confirmed file"));
    QCOMPARE(readBytes(other), std::string("another file"));
    // Nothing was made at the path either.
    QCOMPARE(fs::exists(fs::symlink_status(chosen)), change != Change::MovedAway);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ObliterationCommandTest::failureShowsTheReasonAndNoEndMessage() {
    // The zeros cannot be flushed to the disk.
    const QString path = dir_->qfile(QStringLiteral("秘密.txt"));
    writeBytes(pathFromQString(path), "secret");
    dialogs_->queueFile(path);
    dialogs_->queueAnswer(kAnswerYes);
    class FailingSync : public ObliterationObserver {
    public:
        // The exception leaves the hook in the middle of the command's own work, after the
        // overwrite and before the delete, and the command has to turn it into a message.
        void afterSync(const fs::path& path) override { throw FileError(FileOp::Sync, path, EIO); }
    } failing;

    runObliterationCommand(window_.get(), *dialogs_, &failing);
    waitForCommand();

    QCOMPARE(dialogs_->messages.size(), 2);
    // Building an equal error lets the expected text come from fileErrorText, so this test holds
    // even if the wording changes.
    const FileError failure(FileOp::Sync, pathFromQString(path), EIO);
    QCOMPARE(dialogs_->messages[1].text, fileErrorText(failure));
    QCOMPARE(dialogs_->messages[1].style, MessageStyle::OkOnly);
    QCOMPARE(dialogs_->messages[1].title, QString());
    // The name must remain after a failed flush: the delete may follow only once the zeros are
    // synced. The content is not compared, as the overwrite has already begun.
    QVERIFY(fs::exists(pathFromQString(path)));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ObliterationCommandTest::wantOfMemoryIsShownAsAMessage() {
    const QString path = dir_->qfile(QStringLiteral("秘密.txt"));
    writeBytes(pathFromQString(path), "secret");
    dialogs_->queueFile(path);
    dialogs_->queueAnswer(kAnswerYes);
    class NoMemory : public ObliterationObserver {
    public:
        // bad_alloc is not a FileError and carries no path, so the path in the expected message
        // has to come from the command itself.
        void afterSync(const fs::path&) override { throw std::bad_alloc(); }
    } noMemory;

    runObliterationCommand(window_.get(), *dialogs_, &noMemory);
    waitForCommand();

    QCOMPARE(dialogs_->messages.size(), 2);
    QCOMPARE(dialogs_->messages[1].text,
             QStringLiteral("メモリが足りないため、「") + path + QStringLiteral("」の抹殺を中止しました。"));
    QCOMPARE(dialogs_->messages[1].style, MessageStyle::OkOnly);
    // Cursor and title must be restored on this way out too, as after a normal end.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(window_->windowTitle(), QStringLiteral("暗証問題"));
}

}  // namespace anshou

// One application object serves the whole run, so an override cursor left behind by one test would
// still be set in the next.
QTEST_MAIN(anshou::ObliterationCommandTest)
#include "obliteration_command_test.moc"
