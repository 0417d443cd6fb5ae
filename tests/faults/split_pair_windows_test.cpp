// SPDX-License-Identifier: MIT
// An encoding whose pair could not be switched cleanly, met through the
// windows: when neither the new question file can be put in place nor the
// earlier encoded file put back, the message names every file for what it is
// and gives the steps to make either pair whole, and no file is removed;
// when only the earlier encoded file could not be removed after success, the
// success message names it once and loading the question file does not warn
// of an interrupted encoding.

#include "core/disk/staged_file.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "tests/support/main_window_with_children.hpp"
#include "tests/support/system_calls.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"
#include "ui/adapters/paths.hpp"

#include <QLineEdit>
#include <QTest>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

QString quoted(const fs::path& path) {
    return QStringLiteral("「") + pathToQString(path) + QStringLiteral("」");
}

// The one file of the folder whose name begins with start.
fs::path theOneStartingWith(const fs::path& folder, const std::string& start) {
    fs::path found;
    int count = 0;
    for (const auto& name : namesIn(folder))
        if (name.rfind(start, 0) == 0) {
            found = folder / name;
            ++count;
        }
    return count == 1 ? found : fs::path();
}

}  // namespace

class SplitPairWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TempDir> dir;

    // The main window with plan.doc chosen and one question listed; an
    // earlier pair of plan.doc already encoded.
    std::unique_ptr<MainWindow> readyToEncodeOverAnEarlierPair() {
        writeBytes(dir->file("plan.doc"), randomBytes(100000, 3));
        auto window = mainWindowWithChildren(*dialogs);
        dialogs->queueFile(pathToQString(dir->file("plan.doc")));
        click(window.get(), "Command1");
        control<QLineEdit>(window.get(), "Text1")->setText(QStringLiteral("好きな色は？"));
        control<QLineEdit>(window.get(), "Text2")->setText(QStringLiteral("あお"));
        click(window.get(), "Command2");
        click(window.get(), "Command4");
        const auto shown = dialogs->takeMessages();
        if (shown.size() != 1 || shown[0].text != QStringLiteral("正常終了しました。"))
            qFatal("the earlier pair was not encoded");
        return window;
    }

private slots:
    void init() {
        calls::reset();
        dialogs = std::make_unique<ScriptedDialogs>();
        dir = std::make_unique<TempDir>();
    }
    void cleanup() {
        calls::reset();
        QVERIFY(dialogs->scriptConsumed());
        dialogs.reset();
        dir.reset();
    }

    void aPairThatCouldNotBeSwitchedNorUndoneIsExplained() {
        auto window = readyToEncodeOverAnEarlierPair();
        const std::string earlierQuestions = readBytes(dir->file("plan.doc.mon"));
        const std::string earlierEncoded = readBytes(dir->file("plan.doc.qu1"));
        calls::failRenamesOnto("plan.doc.mon", EPERM);
        calls::failRenamesFrom(kEarlierInfix, EIO);
        control<QLineEdit>(window.get(), "Text1")->setText(QStringLiteral("q2"));
        control<QLineEdit>(window.get(), "Text2")->setText(QStringLiteral("b"));
        click(window.get(), "Command2");
        click(window.get(), "Command4");
        calls::reset();

        const fs::path qu1 = dir->file("plan.doc.qu1"), mon = dir->file("plan.doc.mon");
        const fs::path newQuestions = theOneStartingWith(dir->path(), "plan.doc.mon.writing-");
        const fs::path earlier = theOneStartingWith(dir->path(), "plan.doc.qu1.earlier-");
        QVERIFY(!newQuestions.empty() && !earlier.empty());
        QCOMPARE(readBytes(mon), earlierQuestions);
        QVERIFY(readBytes(earlier) == earlierEncoded);
        QCOMPARE(namesIn(dir->path()).size(), std::size_t{5});

        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        const QString text = shown[0].text;
        QVERIFY2(!text.contains(QStringLiteral("正常終了")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("不要なら削除")), qPrintable(text));
        for (const QString& line :
             {QStringLiteral("・") + quoted(qu1) + QStringLiteral("：新しい暗証化ファイル"),
              QStringLiteral("・") + quoted(newQuestions) + QStringLiteral("：新しい問題ファイル"),
              QStringLiteral("・") + quoted(earlier) + QStringLiteral("：以前の暗証化ファイル"),
              QStringLiteral("・") + quoted(mon) + QStringLiteral("：以前の問題ファイル"),
              QStringLiteral("新しい組にするには、") + quoted(newQuestions) +
                  QStringLiteral("の名前を「plan.doc.mon」に変えてください"),
              QStringLiteral("以前の組に戻すには、") + quoted(earlier) +
                  QStringLiteral("の名前を「plan.doc.qu1」に変えてから、") + quoted(newQuestions) +
                  QStringLiteral("を削除してください。")})
            QVERIFY2(text.contains(line), qPrintable(text + QStringLiteral("\n--- lacks ---\n") + line));
    }

    void anEarlierEncodedFileLeftAfterSuccessIsNamedOnceAndNotTakenForAnInterruption() {
        auto window = readyToEncodeOverAnEarlierPair();
        calls::failUnlinksOf(kEarlierInfix, EACCES);  // as in a folder that only grows
        click(window.get(), "Command4");
        calls::reset();
        const fs::path earlier = theOneStartingWith(dir->path(), "plan.doc.qu1.earlier-");
        QVERIFY(!earlier.empty());
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        const QStringList lines = shown[0].text.split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("正常終了しました。"));
        QVERIFY2(lines[1].contains(quoted(earlier)), qPrintable(lines[1]));

        // The question file loads without a word of an interrupted encoding.
        ChildWindow* restore = window->openRestoreWindow();
        QVERIFY(restore);
        dialogs->queueFile(pathToQString(dir->file("plan.doc.mon")));
        click(restore, "Command1");
        QCOMPARE(dialogs->takeMessages().size(), 0);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SplitPairWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "split_pair_windows_test.moc"
