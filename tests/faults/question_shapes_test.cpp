// SPDX-License-Identifier: MIT
// Question files of awkward shapes loaded in the restoration window: odd line
// ends, broken code page 932, NUL bytes, a 10 MB line and 100,000 lines. Each
// is walked to the end with answers and restored, and the restored bytes are
// the encoded bytes XOR the code page 932 bytes of those answers.

#include "tests/support/child_process.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "tests/support/run_clock.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Answers typed in turn, and the code page 932 bytes of each.
const std::pair<QString, std::string> kAnswers[] = {
    {QStringLiteral("あ"), "\x82\xA0"},
    {QStringLiteral("b"), "b"},
    {QString(), ""},  // an empty answer adds nothing to the key
    {QStringLiteral("ｱ"), "\xB1"},
    {QStringLiteral("漢"), "\x8A\xBF"},
};
constexpr std::size_t kEncodedSize = 300 * 1024;

QByteArray bytes(const char* text, std::size_t length) {
    return QByteArray(text, static_cast<qsizetype>(length));
}
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
    return bytes(text, N - 1);
}

}  // namespace

class QuestionShapesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<RestoreWindow> window;

    template <typename T>
    T* control(const char* name) {
        return anshou::testing::control<T>(window.get(), name);
    }
    QString number() { return control<QLabel>("Label2")->text(); }
    QString question() { return control<QLabel>("Label1")->text(); }

private slots:
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        dir = std::make_unique<TempDir>();
        window = std::make_unique<RestoreWindow>(*dialogs);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        window.reset();
        dir.reset();
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
        dialogs.reset();
    }

    void walksAndRestores_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("CR alone") << bytes("q1\rq2\rq3\r") << QStringList{"q1", "q2", "q3"};
        QTest::newRow("CR, CR LF and LF mixed")
            << bytes("a\rb\r\nc\nd\r\n\r\ne") << QStringList{"a", "b", "c\nd", "", "e"};
        // A broken character shows as "・"; the characters and lines around it stay.
        QTest::newRow("lead byte ends the file")
            << bytes("q1\r\n\x8D\x44\x82") << QStringList{"q1", QStringLiteral("好・")};
        QTest::newRow("lead byte before CR")
            << bytes("\x8D\x44\x82\rq2\r\n") << QStringList{QStringLiteral("好・"), "q2"};
        QTest::newRow("invalid trail byte")
            << bytes("\x81\x7Fq\r\nq2\r\n") << QStringList{QStringLiteral("・q"), "q2"};
        // A NUL would end the shown text: the whole line shows, the NUL as ␀.
        QTest::newRow("NUL bytes") << bytes("nul\0inside\r\n\0\r\n", 13)
                                   << QStringList{QStringLiteral("nul␀inside"), QStringLiteral("␀")};

        // 10 MB of "漢" with no line end at all.
        QByteArray longLine;
        longLine.reserve(10 * 1024 * 1024);
        while (longLine.size() < 10 * 1024 * 1024) longLine += "\x8A\xBF";
        QTest::newRow("10 MB line") << longLine << QStringList{QString(5 * 1024 * 1024, QChar(u'漢'))};

        QByteArray manyLines;
        QStringList many;
        for (int i = 1; i <= 100000; ++i) {
            many << QStringLiteral("問%1").arg(i);
            manyLines += "\x96\xE2" + QByteArray::number(i) + "\r\n";
        }
        QTest::newRow("100,000 lines") << manyLines << many;
    }

    void namesTheFilesOfAnInterruptedEncoding() {
        writeBytes(dir->file("shape.mon"), "q\r\n");
        writeBytes(dir->file("shape.qu1"), "new encoded");
        writeBytes(dir->file("shape.mon.writing-Ab3"), "new q\r\n");
        writeBytes(dir->file("shape.qu1.earlier-Zx9"), "earlier encoded");
        dialogs->queueFile(dir->qfile(QStringLiteral("shape.mon")));
        control<QPushButton>("Command1")->click();
        waitForCommand();
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(dir->qfile(QStringLiteral("shape.mon.writing-Ab3"))));
        QVERIFY(shown[0].text.contains(dir->qfile(QStringLiteral("shape.qu1.earlier-Zx9"))));
        // The walk starts all the same: the user decides.
        QCOMPARE(number(), QStringLiteral("問題 1"));
    }

    void walksAndRestores() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, questions);
        writeBytes(dir->file("shape.mon"), file.toStdString());
        const std::string encoded = randomBytes(kEncodedSize, 5);
        writeBytes(dir->file("shape.qu1"), encoded);

        dialogs->queueFile(dir->qfile(QStringLiteral("shape.mon")));
        control<QPushButton>("Command1")->click();
        waitForCommand();
        // The first question is painted as the user would see it.
        QVERIFY(!window->grab().isNull());

        std::string key;
        auto* confirm = control<QPushButton>("Command2");
        for (qsizetype i = 0; i < questions.size(); ++i) {
            if (number() != QStringLiteral("問題 %1").arg(i + 1)) QFAIL(qPrintable(number()));
            if (question() != questions[i])
                QFAIL(qPrintable(QStringLiteral("question %1 differs").arg(i + 1)));
            const auto& [answer, answerBytes] = kAnswers[i % std::size(kAnswers)];
            control<QLineEdit>("Text1")->setText(answer);
            confirm->click();
            waitForCommand();
            key += answerBytes;
        }
        QCOMPARE(number(), QStringLiteral("問題終了"));
        QVERIFY(!confirm->isEnabled());

        control<QPushButton>("Command3")->click();
        waitForCommand();
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(dir->file("shape")) == xorWith(encoded, key));
        QCOMPARE(window->windowTitle(), QStringLiteral("復元"));
    }

    void tooLargeToTakeLeavesTheWalkAsItWas_data() {
        QTest::addColumn<bool>("overTheLimit");  // else within it, but too many lines for memory
        QTest::newRow("over the size limit") << true;
        QTest::newRow("more lines than memory holds") << false;
    }

    // Refused with a message naming the file; the walk under way goes on.
    void tooLargeToTakeLeavesTheWalkAsItWas() {
        QFETCH(bool, overTheLimit);
        if (!overTheLimit && !kAddressSpaceCanBeCapped) QSKIP("no cap on memory under AddressSanitizer");
        writeBytes(dir->file("earlier.mon"), "q1\r\nq2\r\n");
        dialogs->queueFile(dir->qfile(QStringLiteral("earlier.mon")));
        control<QPushButton>("Command1")->click();
        waitForCommand();
        control<QPushButton>("Command2")->click();
        waitForCommand();
        const fs::path large = dir->file("large.mon");
        QString expected;
        if (overTheLimit) {
            writeBytes(large, std::string(kMaxQuestionFileBytes + 1, 'q'));
            expected = fileErrorText(FileError(FileOp::Read, large, EFBIG)) +
                       QStringLiteral("\n問題ファイルは 16 MiB までです。");
        } else {
            writeBytes(large, std::string(kMaxQuestionFileBytes, '\r'));
            expected = QStringLiteral("メモリが足りないため、問題ファイル「") + pathToQString(large) +
                       QStringLiteral("」を読み込めませんでした。");
        }
        dialogs->takeMessages();

        const auto load = [&] {
            // The run's clock stands still, so no progress dialog is painted
            // however slow the machine: a forked child has none of the
            // painting threads its parent started, and would wait for them.
            const TestRunClock clock;
            dialogs->queueFile(pathToQString(large));
            control<QPushButton>("Command1")->click();
            waitForCommand();
            const auto shown = dialogs->takeMessages();
            if (shown.size() != 1) return QStringLiteral("%1 messages").arg(shown.size());
            if (shown[0].text != expected) return QStringLiteral("message: ") + shown[0].text;
            if (number() != QStringLiteral("問題 2") || question() != QStringLiteral("q2") ||
                !control<QPushButton>("Command2")->isEnabled())
                return QStringLiteral("the walk changed: ") + number() + u' ' + question();
            return QString();
        };
        const QString failure = overTheLimit ? load() : inChildWithCappedMemory(load);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    // Runs check in a forked child whose memory may grow by a little only;
    // returns what check returned, or why the child did not tell.
    static QString inChildWithCappedMemory(const std::function<QString()>& check) {
        try {
            return QString::fromStdString(
                bytesFromChild([] { limitMemory(256u << 20); }, [&] { return check().toStdString(); }));
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
    }
};

QTEST_MAIN(QuestionShapesTest)
#include "question_shapes_test.moc"
