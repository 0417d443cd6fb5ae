// SPDX-License-Identifier: MIT
// Renders the three windows to PNG files, each in the state a user sees
// after a few steps: a file chosen and questions written, a question file
// loaded, two files compared.

#include "core/cipher/answer_key.hpp"
#include "core/files/compare_files.hpp"
#include "core/files/encode_run.hpp"
#include "ui/compare_window/compare_window.hpp"
#include "ui/dialogs/dialog_service.hpp"
#include "ui/layout/japanese_fonts.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "ui/run/run_progress_dialog.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>

namespace {

// Answers file choices from a list and keeps message boxes closed.
class DemoDialogs final : public anshou::DialogService {
public:
    // Taken from the front, one for each choice, so a path has to be pushed before the click that
    // asks for it.
    std::deque<QString> files;
    QString ChooseFile(QWidget*, const QString&, const QString&) override {
        // front() on an empty deque is undefined, so a choice with nothing queued gets an empty
        // string.
        if (files.empty()) return QString();
        QString next = files.front();
        files.pop_front();
        return next;
    }
    // Answering at once matters: a real modal box would hold up the program with nobody there to
    // close it.
    int ShowMessage(QWidget*, const QString&, anshou::MessageStyle, const QString&) override {
        return anshou::kAnswerNo;
    }
    int AskChoice(QWidget*, const anshou::ChoiceQuestion& question) override { return question.safeAnswer; }
};

// The name must be the object name of a QPushButton under the window, since findChild gives null
// for any other. A disabled button ignores click().
void click(QWidget* window, const char* name) {
    window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

// setText replaces the whole content, so a field can be filled again without clearing it first.
void type(QWidget* window, const char* name, const QString& text) {
    window->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
}

// Shows the window and lets pending events run first, so that layout and queued updates are done
// before the grab. The picture format follows from the suffix of the name.
bool save(QWidget* window, const QString& folder, const QString& name) {
    window->show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name);
    if (!window->grab().save(path)) {
        qWarning("cannot write %s", qPrintable(path));
        return false;
    }
    return true;
}

// WriteOnly empties a file that already exists. The QFile closes as it goes out of scope, so the
// bytes are written out before the caller goes on to use the path.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication takes its own options out of argc and argv, so the check below counts only what
    // is left.
    QApplication app(argc, argv);
    anshou::installJapaneseFontSubstitutes();
    if (argc < 2) {
        qWarning("usage: render_windows OUTPUT_FOLDER");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Removed with everything in it when main returns. It is declared before the windows, so they
    // are destroyed first.
    QTemporaryDir scratch;
    const QString document = scratch.filePath(QStringLiteral("報告書.txt"));
    writeFile(document, "Quarterly report\n");
    // An encoded pair for the restoration window to load.
    const std::vector<anshou::QuestionEntry> entries{{u"好きな色は？", u"あお"},
                                                     {u"初めてのペットの名前は？", u"ポチ"}};
    // The key is built from the same entries that are passed as questions, so the two cannot drift
    // apart. The restoration window later opens this document's path with ".mon" added.
    anshou::EncodeFile(anshou::pathFromQString(document), entries,
                       *anshou::BuildAnswerKey(anshou::joinAnswers(entries)));
    const QString other = scratch.filePath(QStringLiteral("報告書(古い版).txt"));
    // Same length as the document, with one byte changed: the twelfth, e (hex 65) to E (hex 45).
    writeFile(other, "Quarterly rEport\n");

    DemoDialogs dialogs;
    // Joined with &=, which does not short-circuit: after one failed save the later pictures are
    // still made.
    bool ok = true;

    anshou::MainWindow make(dialogs, {});
    dialogs.files.push_back(document);
    click(&make, "Command1");
    type(&make, "Text1", QStringLiteral("好きな色は？"));
    type(&make, "Text2", QStringLiteral("あお"));
    // Clicked before the fields are filled again, because type() overwrites the first question and
    // answer.
    click(&make, "Command2");
    type(&make, "Text1", QStringLiteral("初めてのペットの名前は？"));
    type(&make, "Text2", QStringLiteral("ポチ"));
    click(&make, "Command2");
    ok &= save(&make, out, QStringLiteral("make.png"));

    anshou::RestoreWindow rev(dialogs);
    // Saved before any question file is chosen, to show the window as it opens.
    ok &= save(&rev, out, QStringLiteral("rev-opening.png"));
    dialogs.files.push_back(document + QStringLiteral(".mon"));
    click(&rev, "Command1");
    type(&rev, "Text1", QStringLiteral("あお"));
    ok &= save(&rev, out, QStringLiteral("rev.png"));

    anshou::CompareWindow hikaku(dialogs);
    dialogs.files.push_back(document);
    click(&hikaku, "Command1");
    dialogs.files.push_back(other);
    click(&hikaku, "Command2");
    click(&hikaku, "Command3");
    ok &= save(&hikaku, out, QStringLiteral("hikaku.png"));

    // Two files deep in one folder, and a run stopped by the user: the paths
    // show their ends, the stop line wraps within the list.
    const QString deep =
        scratch.filePath(QStringLiteral("とても長いフォルダーの名前/2026年度/第三四半期/報告書の下書き"));
    // Creates each missing folder on the way, which opening a file for writing does not do.
    QDir().mkpath(deep);
    const QString deepFirst = QDir(deep).filePath(QStringLiteral("報告書（古い版）.txt"));
    const QString deepSecond = QDir(deep).filePath(QStringLiteral("報告書.txt"));
    writeFile(deepFirst, "Quarterly report\n");
    writeFile(deepSecond, "Quarterly rEport\n");
    anshou::CompareWindow stopped(dialogs);
    dialogs.files.push_back(deepFirst);
    click(&stopped, "Command1");
    dialogs.files.push_back(deepSecond);
    click(&stopped, "Command2");
    auto* list = stopped.findChild<QListWidget*>(QStringLiteral("List1"));
    // Put in by hand, as no comparison is started in this window. The figures fit the two files:
    // position 12, counted from one, holds hex 65 in the first and 45 in the second.
    list->addItem(QStringLiteral("Id 000012 : 65 - 45"));
    list->addItem(anshou::fromU16(anshou::kStoppedLine));
    ok &= save(&stopped, out, QStringLiteral("hikaku-stopped.png"));

    // The progress dialogs at their longest: the obliteration's four lines,
    // the encoding's figures with キャンセル below the bar.
    anshou::RunProgressDialog obliterating(
        &make, QStringLiteral("ファイルの抹殺"),
        QStringLiteral(
            "ファイルをゼロで上書きしています。\n上書きしたデータは元に戻せないため、途中で止めることはできません。"),
        QStringLiteral("報告書.txt"), false);
    // The shift is done in 64 bits because 3 << 30 is 3221225472, past a 32-bit int. The bar
    // stands at 3/8. The dialog's parent, make, is declared earlier and so outlives it; a parent
    // destroyed first would try to delete this stack object.
    obliterating.setProgress(std::uint64_t{3} << 30, std::uint64_t{8} << 30, false,
                             QStringLiteral("残り約 2 分"));
    ok &= save(&obliterating, out, QStringLiteral("progress-obliteration.png"));
    anshou::RunProgressDialog encoding(&make, QStringLiteral("暗証化"),
                                       QStringLiteral("ファイルを暗証化しています。"),
                                       QStringLiteral("報告書.txt"), true);
    encoding.setProgress(std::uint64_t{1} << 30, std::uint64_t{4} << 30, false,
                         QStringLiteral("残り約 40 秒"));
    ok &= save(&encoding, out, QStringLiteral("progress-encoding.png"));

    // 1 if at least one picture could not be written, apart from the 2 for a missing argument.
    return ok ? 0 : 1;
}
