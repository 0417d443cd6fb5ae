/*
 * Runs the obliteration command with scripted dialog answers on paths in a temporary folder and
 * checks what it showed and what it left on disk. A test queues its file choice and answer before
 * the run, because the command asks for them while it runs, and reads the recorded dialog calls
 * afterwards. Where an observer is passed, it looks at the file just before the delete, as the
 * zeroed bytes cannot be read once the command returns. Fresh dialogs, folder and window for each
 * data row keep queued answers and messages from carrying over.
 */
#include "obliteration_command.hpp"

#include "file_error_text.hpp"
#include "obliterate.hpp"
#include "paths.hpp"
#include "scripted_dialogs.hpp"
#include "temp_dir.hpp"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace anshou {

namespace fs = std::filesystem;
using testing::MessageCall;
using testing::readBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::writeBytes;

namespace {

// What the file held, and whether the cursor waited, just before the delete.
class DeleteWatcher : public ObliterationObserver {
public:
    void beforeDelete(const fs::path& path) override {
        bytes = readBytes(path);
        // Null when no override cursor is set, so the pointer is tested before its shape is read.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorWaited = cursor && cursor->shape() == Qt::WaitCursor;
    }
    // Stays unset when no delete was announced; an empty file sets it to an empty string, so the
    // two cases differ.
    std::optional<std::string> bytes;
    bool cursorWaited = false;
};

const QString kConfirmTitle = QStringLiteral("ファイルの抹殺");

QString confirmation(const QString& path) {
    return path + QStringLiteral("を完全に削除します\n復元できませんがよろしいですか？");
}

}  // namespace

class ObliterationCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void confirmedFileIsZeroedThenDeleted_data();
    void confirmedFileIsZeroedThenDeleted();
    void cancelOrNoLeavesTheFileAlone_data();
    void cancelOrNoLeavesTheFileAlone();
    void failureShowsTheReasonAndNoEndMessage();

private:
    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but its
    // caller goes on.
    void expectConfirmation(const MessageCall& call, const QString& path) {
        QCOMPARE(call.text, confirmation(path));
        QCOMPARE(call.style, MessageStyle::YesNoCritical);
        QCOMPARE(call.title, kConfirmTitle);
    }

    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<QWidget> window_;
};

// Qt Test finds this by name and runs it before each test function and again before each data row.
void ObliterationCommandTest::init() {
    dialogs_ = std::make_unique<ScriptedDialogs>();
    dir_ = std::make_unique<TempDir>();
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("暗証問題"));
}

void ObliterationCommandTest::confirmedFileIsZeroedThenDeleted_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("five bytes") << true << QByteArray("\x01\x02\x03\x04\x05");
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("vanished after the choice") << false << QByteArray();
}

void ObliterationCommandTest::confirmedFileIsZeroedThenDeleted() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    const QString path = dir_->qfile(QStringLiteral("秘密.txt"));
    // In the vanished row nothing is written, yet the checks below are those of the empty row: a
    // delete is announced and the end message appears.
    if (exists) writeBytes(pathFromQString(path), content.toStdString());
    dialogs_->queueFile(path);
    dialogs_->queueAnswer(kAnswerYes);

    DeleteWatcher watcher;
    runObliterationCommand(window_.get(), *dialogs_, &watcher);

    QCOMPARE(dialogs_->fileCalls.size(), 1);
    QCOMPARE(dialogs_->fileCalls[0].filter, QStringLiteral("すべてのファイル|*.*"));
    QCOMPARE(dialogs_->fileCalls[0].title, QStringLiteral("抹殺ファイルを選択"));
    // Five bytes must have become five zeros. For the empty rows an unset optional would still
    // differ from an empty string, so a skipped delete fails here.
    QCOMPARE(watcher.bytes, std::string(content.size(), '\0'));
    QVERIFY(watcher.cursorWaited);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(window_->windowTitle(), QStringLiteral("暗証問題"));
    QVERIFY(!fs::exists(pathFromQString(path)));

    // This count also guards the indexing below, since a mismatch returns from the test.
    QCOMPARE(dialogs_->messages.size(), 2);
    expectConfirmation(dialogs_->messages[0], path);
    QCOMPARE(dialogs_->messages[1].text, path + QStringLiteral("を削除しました。"));
    QCOMPARE(dialogs_->messages[1].style, MessageStyle::OkOnly);
    QCOMPARE(dialogs_->messages[1].title, QString());
}

void ObliterationCommandTest::cancelOrNoLeavesTheFileAlone_data() {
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

    QCOMPARE(readBytes(pathFromQString(path)), std::string("still here"));
    QVERIFY(!watcher.bytes);
    // Answering no comes after the confirmation, so one message is recorded; a cancelled choice
    // ends before it with none.
    QCOMPARE(dialogs_->messages.size(), chosen ? 1 : 0);
    if (chosen) expectConfirmation(dialogs_->messages[0], path);
    QVERIFY(dialogs_->scriptConsumed());
}

void ObliterationCommandTest::failureShowsTheReasonAndNoEndMessage() {
    // Chosen as a file, a folder by the time the command runs.
    const QString path = dir_->qfile(QStringLiteral("now a folder"));
    fs::create_directory(pathFromQString(path));
    dialogs_->queueFile(path);
    dialogs_->queueAnswer(kAnswerYes);

    runObliterationCommand(window_.get(), *dialogs_);

    QVERIFY(fs::is_directory(pathFromQString(path)));
    QCOMPARE(dialogs_->messages.size(), 2);
    // The expected text is built from the same operation, path and code, so rewording the message
    // does not break this test.
    const FileError refused(FileOp::Open, pathFromQString(path), EISDIR);
    QCOMPARE(dialogs_->messages[1].text, fileErrorText(refused));
    QVERIFY(dialogs_->messages[1].text.contains(path));
    QCOMPARE(dialogs_->messages[1].style, MessageStyle::OkOnly);
    QCOMPARE(dialogs_->messages[1].title, QString());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace anshou

// Supplies main() and the application object that widgets and cursors need. The .moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(anshou::ObliterationCommandTest)
#include "obliteration_command_test.moc"
