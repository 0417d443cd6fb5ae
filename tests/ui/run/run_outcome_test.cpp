// SPDX-License-Identifier: MIT
// How each way a run ends reaches the user: nothing after a run that ended,
// the file's name and reason after a FileError, a cancel message where the
// kind of run has one, and a message, never an escaped exception, for a
// lack of memory or any other failure. The caption and cursor always return.

#include "ui/adapters/file_error_text.hpp"
#include "ui/run/file_operation.hpp"
#include "tests/support/scripted_dialogs.hpp"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

using namespace anshou;
using namespace anshou::testing;

// The macro specialises a Qt template, so it has to stand outside every namespace and name RunKind
// in full.
Q_DECLARE_METATYPE(anshou::RunKind)

namespace {

using Failure = std::function<void()>;

}  // namespace

// Failure is declared in the unnamed namespace above, so this registration follows its closing
// brace. It lets the "fail" column carry a callable from the data rows to the test.
Q_DECLARE_METATYPE(Failure)

class RunOutcomeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot first because its name is the test's plus _data, then runs the test
    // once for each row.
    void eachEndReachesTheUserAsItShould_data() {
        QTest::addColumn<RunKind>("kind");
        QTest::addColumn<Failure>("fail");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("message");  // empty: none shown
        const FileError error(FileOp::Read, "/data/見積.xls", EIO);
        const Failure none = [] {};
        // The error is captured by copy: the rows run after this function has returned, when the
        // local error is gone.
        const Failure fileError = [error] { throw error; };
        const Failure cancelled = [] { throw RunCancelled(); };
        const Failure noMemory = [] { throw std::bad_alloc(); };
        const Failure other = [] { throw std::logic_error("odd state"); };
        const Failure notStd = [] { throw 42; };
        QTest::newRow("ran to its end") << RunKind::Encoding << none << true << QString();
        QTest::newRow("file error") << RunKind::Restoration << fileError << false << fileErrorText(error);
        QTest::newRow("encoding cancelled")
            << RunKind::Encoding << cancelled << false << QStringLiteral("暗証化をキャンセルしました。");
        QTest::newRow("restoration cancelled")
            << RunKind::Restoration << cancelled << false << QStringLiteral("復元をキャンセルしました。");
        QTest::newRow("comparison cancelled: its list says so")
            << RunKind::Comparison << cancelled << false << QString();
        QTest::newRow("out of memory")
            << RunKind::Comparison << noMemory << false
            << QStringLiteral("メモリが足りないため、処理を続けられませんでした。");
        // The exception's what() is expected in brackets after the sentence. The thrown int of the
        // next row has no such text, so there the same sentence stands alone.
        QTest::newRow("other exception")
            << RunKind::Obliteration << other << false
            << QStringLiteral("予期しないエラーのため、処理を続けられませんでした。（odd state）");
        QTest::newRow("not even an exception class")
            << RunKind::Other << notStd << false
            << QStringLiteral("予期しないエラーのため、処理を続けられませんでした。");
    }

    void eachEndReachesTheUserAsItShould() {
        QFETCH(RunKind, kind);
        QFETCH(Failure, fail);
        QFETCH(bool, ended);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        QWidget window;
        window.setWindowTitle(QStringLiteral("復元"));

        // Empty until the completion callback runs, which keeps "not finished yet" apart from a
        // run that finished with false.
        std::optional<bool> result;
        startFileOperation(
            &window, dialogs, RunRequest{QStringLiteral("復元　　　復元中・・・"), kind, {}, {}},
            [fail](const RunControl&) { fail(); }, [&](bool ran) { result = ran; });
        QVERIFY(commandUnderWay());
        // The wait keeps the event loop turning, for up to 300000 ms, or five minutes. The
        // callback writes to the local result by reference, so the test has to wait for it before
        // going on.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 300000);

        QCOMPARE(*result, ended);
        // An exact count, so a message shown twice fails too. QCOMPARE leaves the function on
        // failure, which guards the messages[0] below.
        QCOMPARE(dialogs.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(dialogs.messages[0].text, message);
            QCOMPARE(dialogs.messages[0].style, MessageStyle::OkOnly);
        }
        // The run was given a longer caption than this title, so one left behind would show here.
        QCOMPARE(window.windowTitle(), QStringLiteral("復元"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(RunOutcomeTest)
#include "run_outcome_test.moc"
