// SPDX-License-Identifier: MIT
// The restoration window: its controls, the walk through the questions, and
// the restoration of files encoded here and on Japanese Windows.

#include "core/cipher/answer_key.hpp"
#include "tests/support/caption_recorder.hpp"
#include "core/cipher/cp932.hpp"
#include "core/files/encode_run.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "core/disk/file_io.hpp"
#include "tests/support/folder_contents.hpp"
#include "tests/support/line_break_input.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "ui/restore_window/restore_questions.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/shown_text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QInputMethodEvent>
#include <QApplication>
#include <QTest>
#include <csignal>
#include <map>
#include <memory>
#include <QTimer>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Stands in the question label before a file is loaded, and again after a file without questions
// has ended the walk.
const QString kOpeningText = QStringLiteral("問題ファイルを読み込んでください。");
const QString kFinishedText =
    QStringLiteral("すべての問題は終了しました。\n復元して良いなら [ 復元開始 ] をクリックしてください。");

// The path is quoted in full, so callers pass the absolute path they loaded and not just the
// file's name.
QString noQuestionsText(const QString& questionFile) {
    return QStringLiteral("問題ファイル「") + questionFile +
           QStringLiteral("」に問題が1つも書かれていません。");
}

// Encodes a file as the main window does: its question file and encoded file.
void encode(const fs::path& chosen, const std::vector<QuestionEntry>& entries) {
    // The joined answers make the key. The result is dereferenced unchecked, so the entries must
    // be ones a key can be built from. The chosen file stays where it is; a test that needs a free
    // target removes it afterwards.
    EncodeFile(chosen, entries, *BuildAnswerKey(joinAnswers(entries)));
}

const QString kDone = QStringLiteral("正常終了しました。");
// The order must match ReplaceButton below, whose values are positions in this list. The same
// holds for the mismatch buttons and MismatchButton.
const QStringList kReplaceButtons{QStringLiteral("置き換える"), QStringLiteral("別の名前で復元"),
                                  QStringLiteral("キャンセル")};
const QStringList kMismatchButtons{QStringLiteral("解答を見直す"), QStringLiteral("このまま復元する")};
enum ReplaceButton { kReplace = 0, kBeside = 1, kCancel = 2 };
enum MismatchButton { kReview = 0, kRestoreAnyway = 1 };

// Real files of a type with a signature and of text, so that the desktop's
// type database decides what fits.
std::string pngBytes() {
    // A small colour gradient. The factors keep each channel within a byte: 23 × 10 = 230 and 15 ×
    // 15 = 225. The picture is written to memory by Qt itself, so it is a complete PNG with valid
    // checksums, which a wrong key then breaks.
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 10, y * 15, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Text in UTF-8 with LF line ends. cp932Text() below is its counterpart as a Japanese Windows
// editor would save it, in code page 932 with CR LF; both must be recognised as text.
const std::string kUtf8Text =
    "旅行の記録\n一日目: 京都に着いて、まず清水寺へ。\n二日目: 嵐山で舟に乗った。\n";

std::string cp932Text() {
    return cp932::encode(u"買い物の覚え書き\r\n牛乳、卵、パン\r\n来週の予定は未定。\r\n");
}

// The questions every shape test encodes under; kWrong has one answer
// typed as an input method may have picked it.
const std::vector<QuestionEntry> kEntries{{u"旅の相手は？", u"佐藤"}, {u"ペットの名前は？", u"pochi"}};
// Two answers, as many as kEntries has questions; answerAll() takes arrays of exactly this length.
const QString kRight[] = {QStringLiteral("佐藤"), QStringLiteral("pochi")};
// Both names are read さとう. Each takes two double-byte characters in code page 932, so the right
// and the wrong key are both 4 + 5 = 9 bytes long and differ only within the first four.
const QString kWrong[] = {QStringLiteral("砂糖"), QStringLiteral("pochi")};

}  // namespace

class RestoreWindowTest : public QObject {
    Q_OBJECT

private:
    // The window is given a reference to these dialogs, so they must outlive it. init() makes them
    // first and cleanup() drops them last.
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TempDir> dir;
    // A QPointer because the window can delete itself when it is closed. The pointer then turns
    // null, and deleting null in cleanup() does nothing.
    QPointer<RestoreWindow> window;

    template <typename T>
    T* control(const char* name) {
        // The full name is needed because this member hides the free function of the same name;
        // without it the call would look only at the class. click() and showActive() do the same.
        return anshou::testing::control<T>(window, name);
    }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QLabel* label(const char* name) { return control<QLabel>(name); }
    QLineEdit* answerBox() { return control<QLineEdit>("Text1"); }

    void click(const char* name) { anshou::testing::click(window, name); }
    // The choice is queued before the click, because Command1 asks for the file as part of
    // handling it. Every path, the plain name overload included, goes through here.
    void load(const QString& path) {
        dialogs->queueFile(path);
        click("Command1");
    }
    void load(const char* name) { load(dir->qfile(QString::fromUtf8(name))); }
    // Sets the whole text and clicks 確定. When that button is disabled the click does nothing but
    // the text stays in the box, which one row of the state table relies on.
    void confirm(const QString& answer) {
        answerBox()->setText(answer);
        click("Command2");
    }
    void back() { click("Command4"); }
    void restore() { click("Command3"); }

    // The replace question as it must be asked for target: its entry's size
    // and time, the restored size, and the warning when the shape does not fit.
    static QString replaceQuestionFor(const StandingEntry& standing, const fs::path& target, bool mismatch) {
        // The encoded file is as long as the original, so its size is the size the question must
        // announce. The path is copied before .qu1 is added, and the encoded file must exist,
        // since file_size throws without it.
        const auto encodedSize = static_cast<qint64>(fs::file_size(fs::path(target) += ".qu1"));
        // The pictures of these tests are PNGs, whose checksums a wrong answer breaks.
        const ShapeJudgement shape = mismatch ? ShapeJudgement{ShapeVerdict::Mismatch, true, u"PNG"}
                                              : ShapeJudgement{ShapeVerdict::Fits, false, {}};
        return replaceQuestionText(target, standing, encodedSize, shape);
    }
    // Restores over what stands at target: the one question comes first and
    // is answered with button; the messages that follow stay to be looked at.
    void restoreOver(const fs::path& target, int button = kReplace, bool mismatch = false,
                     std::function<void()> whileShown = {}) {
        // Read before the restoration, because replacing changes the very entry that the question
        // described.
        const StandingEntry standing = standingEntryAt(target);
        const auto asked = dialogs->choiceCalls.size();
        // whileShown lets a test change the folder between the question and the write, the moment
        // at which another program could step in.
        dialogs->queueChoice(button, std::move(whileShown));
        restore();
        // A failed comparison leaves only this helper, not the test that called it, so the
        // caller's later lines still run. aFailedWriteKeepsTheEarlierFile depends on that to lift
        // its limit again.
        QCOMPARE(dialogs->choiceCalls.size(), asked + 1);  // asked once, however much is wrong
        const ChoiceQuestion& question = dialogs->choiceCalls.last().question;
        QCOMPARE(question.title, QStringLiteral("ファイルの復元"));
        QCOMPARE(question.buttons, kReplaceButtons);
        QCOMPARE(question.safeAnswer, int(kCancel));
        // The expected text is built from the entry noted before the restoration, so it holds even
        // though the target may have been replaced by now.
        QCOMPARE(question.text, replaceQuestionFor(standing, target, mismatch));
        QCOMPARE(question.text.startsWith(QStringLiteral("この解答では、内容が正しい")), mismatch);
    }
    // The pair of a file name holding bytes, encoded under kEntries, with
    // nothing left at the target and the question file loaded.
    fs::path encodedAndGone(const QString& name, const std::string& bytes) {
        // Encoding needs the file, so it is written first and removed only when the pair exists.
        // With the target free, no replace question can come, and what the test then sees is the
        // mismatch question or none.
        fs::path chosen = pathFromQString(dir->qfile(name));
        writeBytes(chosen, bytes);
        encode(chosen, kEntries);
        fs::remove(chosen);
        load(dir->qfile(name + QStringLiteral(".mon")));
        return chosen;
    }
    void answerAll(const QString (&answers)[2]) {
        for (const QString& answer : answers) confirm(answer);
    }

    void showActive() { anshou::testing::showActive(window); }

    // The only message since the last look.
    MessageCall onlyMessage() {
        // Taking the messages also empties the list, so the next call sees only what came later. A
        // test that expects a message and doesn't take it would trip over it here.
        const auto shown = dialogs->takeMessages();
        // The function has to return a message, so the usual comparison macros, which return
        // nothing, can't be used. qFatal ends the whole test run instead.
        if (shown.size() != 1) qFatal("%d messages shown, one expected", int(shown.size()));
        return shown[0];
    }

private slots:
    void init() {
        // Runs before each test and each data row, so no answers, files or walk carry over from
        // one to the next.
        dialogs = std::make_unique<ScriptedDialogs>();
        dir = std::make_unique<TempDir>();
        window = new RestoreWindow(*dialogs);
    }

    void cleanup() {
        // The window goes first, while the dialogs it refers to are still there.
        delete window.data();
        dir.reset();
        // An answer left in the queue means that an expected question was never asked. This
        // catches it for each test without a check of its own.
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
        dialogs.reset();
    }

    void opensInItsOpeningState() {
        QCOMPARE(window->objectName(), QStringLiteral("Rev"));
        QCOMPARE(window->windowTitle(), QStringLiteral("復元"));
        QCOMPARE(label("Label1")->text(), kOpeningText);
        QVERIFY(label("Label1")->wordWrap());
        QCOMPARE(label("Label2")->text(), QString());
        QCOMPARE(answerBox()->text(), QString());
        QVERIFY(answerBox()->isEnabled());
        // Object name, caption and whether the button is enabled. Before a file is loaded there is
        // no question to confirm, step back from or restore with, so only the load button is.
        const std::tuple<const char*, const char*, bool> buttons[] = {{"Command1", "問題ファイル読込", true},
                                                                      {"Command4", "前に戻る", false},
                                                                      {"Command2", "確定", false},
                                                                      {"Command3", "復元開始", false}};
        for (auto [name, caption, enabled] : buttons) {
            QCOMPARE(button(name)->text(), QString::fromUtf8(caption));
            QCOMPARE(button(name)->isEnabled(), enabled);
        }
    }

    void controlsStandWhereTheLayoutPutsThemAt96Dpi() {
        // The pixel figures below hold at this resolution only. An inch is 1,440 twips, so at 96
        // dots per inch one pixel is 15 twips: 5,895 / 15 = 393 and 3,105 / 15 = 207.
        QCOMPARE(window->logicalDpiY(), 96);
        QCOMPARE(window->size(), QSize(393, 207));  // 5895 x 3105 twips
        // Equal limits mean that the user can't resize the window, so the fixed positions below
        // never need to adapt.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // left, top, width, height in twips / 15
        const std::pair<const char*, QRect> places[] = {
            {"Command1", {8, 8, 177, 25}},    {"Label2", {8, 48, 89, 25}},
            {"Label1", {16, 80, 361, 33}},    {"Text1", {8, 128, 369, 18}},
            {"Command4", {8, 160, 113, 33}},  {"Command2", {136, 160, 113, 33}},
            {"Command3", {264, 160, 113, 33}}};
        for (const auto& [name, rect] : places) QCOMPARE(control<QWidget>(name)->geometry(), rect);
        // The question number is set larger than the rest, 12 points against 9, which is why it is
        // left out of the loop below.
        QCOMPARE(label("Label2")->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(label("Label2")->font().pointSizeF(), 12.0);
        for (const char* name : {"Command1", "Label1", "Text1", "Command4", "Command2", "Command3"}) {
            const QFont font = control<QWidget>(name)->font();
            QCOMPARE(font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
            QCOMPARE(font.pointSizeF(), 9.0);
        }
    }

    void focusFollowsTheTabOrder() {
        showActive();
        QCOMPARE(QApplication::focusWidget(), button("Command1"));
        // At opening only the load button and the answer box take focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Command2, Command3 and Command4 are disabled at this point, and disabled widgets are
        // skipped by Tab.
        QCOMPARE(QApplication::focusWidget(), answerBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("Command1"));

        writeBytes(dir->file("two.mon"), "q1\r\nq2\r\n");
        load("two.mon");
        // Loading moves the focus from the button to the answer box, so the user can type at once.
        QCOMPARE(QApplication::focusWidget(), answerBox());
        confirm("a");
        confirm("b");
        // Two confirmed answers finish the walk, which enables 復元開始. One step back leads to the
        // second question, where confirming and stepping back are possible as well.
        back();  // every button is enabled now
        button("Command1")->setFocus();
        // One full round from the load button: 確定 comes before the answer box, and the last Tab
        // returns to where it began.
        for (const char* name : {"Command2", "Text1", "Command3", "Command4", "Command1"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
        }
    }

    void walkFollowsTheStateTable_data() {
        // Loads: 3 three questions, 1 one question, g an empty middle line,
        // l lines ended by LF alone, T twelve questions, e no text, b one
        // empty line, v a vanished file, x a cancelled choice.
        // c confirms "a" + the question number, C confirms an empty box,
        // t types without confirming, < steps back.
        QTest::addColumn<QString>("steps");
        // These three columns tell whether 確定, 前に戻る and 復元開始 are enabled after the steps. Once the
        // walk has been finished, restoring stays possible while stepping back; only a newly read
        // file, with or without questions, takes it away.
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        const QString fin = kFinishedText;
        const QString open = kOpeningText;
        const QString done = QStringLiteral("問題終了");
        QTest::newRow("just opened") << "" << false << false << false << "" << open << "";
        QTest::newRow("first question") << "3" << true << false << false << "問題 1"
                                        << "q1"
                                        << "";
        QTest::newRow("second question") << "3c" << true << true << false << "問題 2"
                                         << "q2"
                                         << "";
        QTest::newRow("finished") << "3ccc" << false << true << true << done << fin << "";
        QTest::newRow("finished, back") << "3ccc<" << true << true << true << "問題 3"
                                        << "q3"
                                        << "a3";
        QTest::newRow("finished, back to the first") << "3ccc<<<" << true << false << true << "問題 1"
                                                     << "q1"
                                                     << "a1";
        // What was typed at the second question without confirming is dropped, and the box shows
        // the first answer as it was held.
        QTest::newRow("typed then back") << "3ct<" << true << false << false << "問題 1"
                                         << "q1"
                                         << "a1";
        // An empty answer counts as an answer. The first is confirmed as a1, then again as
        // nothing; stepping back must show the empty box and not the earlier a1.
        QTest::newRow("empty answer held") << "3c<C<" << true << false << false << "問題 1"
                                           << "q1"
                                           << "";
        QTest::newRow("one line") << "1" << true << false << false << "問題 1"
                                  << "only"
                                  << "";
        QTest::newRow("one line, finished") << "1c" << false << true << true << done << fin << "";
        QTest::newRow("one line, back") << "1c<" << true << false << true << "問題 1"
                                        << "only"
                                        << "a1";
        QTest::newRow("tenth question") << "Tccccccccc" << true << true << false << "問題 10"
                                        << "q10"
                                        << "";
        QTest::newRow("empty middle line") << "gc" << true << true << false << "問題 2"
                                           << ""
                                           << "";
        QTest::newRow("after the empty line") << "gcc" << true << true << false << "問題 3"
                                              << "q3"
                                              << "";
        // Only CR LF ends a question, so this whole file is one question with line breaks in it,
        // and a single confirmation finishes the walk.
        QTest::newRow("LF alone is no line end") << "l" << true << false << false << "問題 1"
                                                 << "a\nb\n"
                                                 << "";
        QTest::newRow("LF alone, one step") << "lc" << false << true << true << done << fin << "";
        QTest::newRow("reload mid-walk") << "3cc1" << true << false << false << "問題 1"
                                         << "only"
                                         << "";
        // The same file is loaded a second time after two answers. At its second question the box
        // is empty; an a2 there would be left over from the first walk.
        QTest::newRow("reload drops the answers") << "3cc3c" << true << true << false << "問題 2"
                                                  << "q2"
                                                  << "";
        QTest::newRow("reload when finished") << "3ccc1" << true << false << false << "問題 1"
                                              << "only"
                                              << "";
        QTest::newRow("no text at opening") << "e" << false << false << false << "" << open << "";
        QTest::newRow("empty line at opening") << "b" << false << false << false << "" << open << "";
        // A file without questions ends the walk: no button but the load acts.
        QTest::newRow("no text mid-walk") << "3cte" << false << false << false << "" << open << "";
        QTest::newRow("no text when finished") << "3ccce" << false << false << false << "" << open << "";
        QTest::newRow("empty line when finished") << "3cccb" << false << false << false << "" << open << "";
        QTest::newRow("no text, back") << "3ccce<" << false << false << false << "" << open << "";
        // The walk has ended, so the label holds no number and the step types just "a". The
        // disabled button ignores the click, and the text remains in the box.
        QTest::newRow("no text, back, confirm") << "3ccce<c" << false << false << false << "" << open << "a";
        QTest::newRow("no text, then questions") << "3ccce1" << true << false << false << "問題 1"
                                                 << "only"
                                                 << "";
        // A cancelled choice must leave all as it was, even the text typed but not yet confirmed.
        // The vanished file further down is held to the same, apart from its message.
        QTest::newRow("cancel mid-walk") << "3ctx" << true << true << false << "問題 2"
                                         << "q2"
                                         << "typed";
        QTest::newRow("cancel when finished") << "3cccx" << false << true << true << done << fin << "";
        QTest::newRow("vanished at opening") << "v" << false << false << false << "" << open << "";
        QTest::newRow("vanished mid-walk") << "3ctv" << true << true << false << "問題 2"
                                           << "q2"
                                           << "typed";
        QTest::newRow("vanished when finished") << "3cccv" << false << true << true << done << fin << "";
    }

    void walkFollowsTheStateTable() {
        QFETCH(QString, steps);
        // This local variable hides the member function confirm(), which is why the steps below
        // call it through this->.
        QFETCH(bool, confirm);
        QFETCH(bool, backward);
        QFETCH(bool, restore);
        QFETCH(QString, number);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        writeBytes(dir->file("three.mon"), "q1\r\nq2\r\nq3\r\n");
        writeBytes(dir->file("one.mon"), "only\r\n");
        writeBytes(dir->file("gap.mon"), "q1\r\n\r\nq3\r\n");
        writeBytes(dir->file("lf.mon"), "a\nb\n");
        std::string twelve;
        for (int i = 1; i <= 12; ++i) twelve += "q" + std::to_string(i) + "\r\n";
        writeBytes(dir->file("twelve.mon"), twelve);
        writeBytes(dir->file("empty.mon"), "");
        writeBytes(dir->file("blank.mon"), "\r\n");
        // No file named vanished.mon is ever written, so loading it fails with ENOENT. The letters
        // are those the rows use for their loads.
        const std::map<char, const char*> files = {
            {'3', "three.mon"},  {'1', "one.mon"},   {'g', "gap.mon"},   {'l', "lf.mon"},
            {'T', "twelve.mon"}, {'e', "empty.mon"}, {'b', "blank.mon"}, {'v', "vanished.mon"}};
        QStringList expectedMessages;
        for (QChar step : steps) {
            const char c = step.toLatin1();
            if (files.count(c)) {
                load(files.at(c));
                const QString loaded = dir->qfile(QString::fromUtf8(files.at(c)));
                // A vanished file and a file without questions are told apart: the first gives the
                // text of a failed open, the second says that no question is in it. The messages
                // are gathered in step order and compared as a list.
                if (c == 'v')
                    expectedMessages << fileErrorText(
                        FileError(FileOp::Open, dir->file("vanished.mon"), ENOENT));
                else if (c == 'e' || c == 'b') expectedMessages << noQuestionsText(loaded);
            } else if (c == 'x') {
                dialogs->queueCancel();
                click("Command1");
            } else if (c == 'c') {
                // mid(3) cuts "問題 " off the label, so "問題 2" gives the answer a2 and "問題 10" gives
                // a10. Each question thus gets an answer of its own, and one shown at the wrong
                // place is noticed.
                this->confirm(QStringLiteral("a") + label("Label2")->text().mid(3));
            } else if (c == 'C') {
                this->confirm(QString());
            } else if (c == 't') {
                answerBox()->setText(QStringLiteral("typed"));
            } else if (c == '<') {
                back();
            }
        }
        QCOMPARE(button("Command2")->isEnabled(), confirm);
        QCOMPARE(button("Command4")->isEnabled(), backward);
        QCOMPARE(button("Command3")->isEnabled(), restore);
        // Loading another file and typing must be possible in every state of the walk, so these
        // two are checked for all rows and have no column.
        QVERIFY(button("Command1")->isEnabled());
        QVERIFY(answerBox()->isEnabled());
        QCOMPARE(label("Label2")->text(), number);
        QCOMPARE(label("Label1")->text(), question);
        QCOMPARE(answerBox()->text(), answer);
        // Only the vanished file and the files without questions are reported.
        const auto shown = dialogs->takeMessages();
        QStringList shownTexts;
        for (const auto& message : shown) {
            shownTexts << message.text;
            QCOMPARE(message.style, MessageStyle::OkOnly);
            QCOMPARE(message.title, QString());
        }
        QCOMPARE(shownTexts, expectedMessages);
        for (const auto& call : dialogs->fileCalls) {
            QCOMPARE(call.filter, QStringLiteral("問題ファイル(.mon)|*.mon"));
            QCOMPARE(call.title, QStringLiteral("ﾌｧｲﾙを選択"));
        }
    }

    void lineBreaksNeverEnterTheAnswerBox_data() { addLineBreakRows(); }

    void lineBreaksNeverEnterTheAnswerBox() {
        showActive();
        // The rows and the check are shared helpers; the box is shown active first so that it can
        // take real input.
        checkLineBreakRow(answerBox());
    }

    void aPastedAnswerRestoresAsItShows() {
        const fs::path chosen = dir->file("p.bin");
        const std::string original = randomBytes(100, 5);
        writeBytes(chosen, original);
        // The joined key is "abc". A line break or a piece of the second line kept in either
        // answer would lengthen the key and spoil the bytes compared at the end.
        encode(chosen, {{u"q1", u"ab"}, {u"q2", u"c"}});
        fs::remove(chosen);
        showActive();
        load("p.bin.mon");
        // Copied with the rest of a note: only its first line is the answer.
        enterText(answerBox(), QStringLiteral("paste"), QStringLiteral("ab\r\nthe rest of the note"));
        click("Command2");
        enterText(answerBox(), QStringLiteral("paste"), QStringLiteral("c\n"));
        click("Command2");
        restore();
        QCOMPARE(onlyMessage().text, QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(chosen) == original);
    }

    void anotherPairsEncodedFileIsNeverUsed() {
        // Two pairs whose names differ only in case; the first lost its encoded file.
        writeBytes(dir->file("Report"), "the upper-case file");
        encode(dir->file("Report"), {{u"q", u"upper"}});
        writeBytes(dir->file("report"), "the lower-case file");
        encode(dir->file("report"), {{u"q", u"lower"}});
        // Now Report.mon has no encoded file, while report.qu1 still lies beside it. A search that
        // ignored case would find that one and restore the wrong contents. The test needs a file
        // system that tells the two names apart.
        fs::remove(dir->file("Report.qu1"));
        load("Report.mon");
        confirm(QStringLiteral("upper"));
        const auto before = folderContents(dir->path());
        restore();
        QCOMPARE(onlyMessage().text, QStringLiteral("暗証化ファイル「") +
                                         dir->qfile(QStringLiteral("Report.qu1")) +
                                         QStringLiteral("」が見つからないため、復元できません。"));
        // The refusal must leave the folder exactly as it was, the other pair included.
        QVERIFY(folderContents(dir->path()) == before);
    }

    void questionsShowAsPlainText() {
        writeBytes(dir->file("tags.mon"), "<h1>x</h1> &amp; <b>y</b>\r\n");
        // Read as rich text, this question would show as a heading with bold type, and &amp; as a
        // plain &. The user must see the characters that stand in the file.
        load("tags.mon");
        QCOMPARE(shownText(label("Label1")), QStringLiteral("<h1>x</h1> &amp; <b>y</b>"));
        // The held question file's path, shown as a tool tip, stays plain too.
        const fs::path folder = dir->file("<h1>x");
        // The slash in the expected path comes from this folder. Folder and file name each carry a
        // tag, so the whole path would change its look if the tool tip were read as rich text.
        fs::create_directory(folder);
        writeBytes(folder / "<b>q.mon", "q\r\n");
        const QString path = dir->qfile(QStringLiteral("<h1>x/<b>q.mon"));
        load(path);
        QCOMPARE(shownToolTipUnbroken(label("Label1")), QStringLiteral("問題ファイル：") + path);
    }

    // Enter in the answer box confirms the answer as 確定 does; text that an
    // input method commits (its Enter ends a conversion) confirms nothing.
    void enterInTheAnswerBoxConfirmsButAnInputMethodCommitDoesNot() {
        const fs::path chosen = dir->file("memo.txt");
        writeBytes(chosen, "memo");
        encode(chosen, {{u"好きな色は？", u"あお"}, {u"ペットの名前", u"ポチ１"}});
        load("memo.txt.mon");
        showActive();
        answerBox()->setFocus();
        // The first event only shows the text being composed and the second commits it, as an
        // input method does when Enter ends a conversion. The first question must still stand
        // after both.
        QInputMethodEvent composing(QStringLiteral("あお"), {});
        QApplication::sendEvent(answerBox(), &composing);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("あお"));
        QApplication::sendEvent(answerBox(), &commit);
        QCOMPARE(label("Label1")->text(), QStringLiteral("好きな色は？"));
        QTest::keyClick(answerBox(), Qt::Key_Return);
        QCOMPARE(label("Label1")->text(), QStringLiteral("ペットの名前"));
        // The full-width digit that the list cannot show is said beside the box.
        auto* hint = window->findChild<QLabel*>(QStringLiteral("FullWidthHint"));
        QVERIFY(hint && !hint->isVisible());
        // The digit here is the full-width １. The hint appears as soon as it is committed, before
        // the answer is confirmed, so the user can still change it.
        commit.setCommitString(QStringLiteral("ポチ１"));
        QApplication::sendEvent(answerBox(), &commit);
        QVERIFY(hint->isVisible());
        QTest::keyClick(answerBox(), Qt::Key_Enter);  // the keypad's
        QVERIFY(button("Command3")->isEnabled());
        // Finished: a corrected answer typed now would not be used, and a note
        // says so and where to go instead.
        auto* unused = window->findChild<QLabel*>(QStringLiteral("UnusedAnswerNote"));
        QVERIFY(unused && !unused->isVisible());
        commit.setCommitString(QStringLiteral("ポチ１"));
        QApplication::sendEvent(answerBox(), &commit);
        QVERIFY(unused->isVisible());
        // With the walk finished the typed text has no use, so the hint about its digit gives way
        // to the note. Stepping back reverses this: the note goes, the held answer returns and the
        // hint with it.
        QVERIFY(!hint->isVisible());
        QVERIFY2(unused->text().contains(QStringLiteral("[ 前に戻る ]")), qPrintable(unused->text()));
        back();
        QVERIFY(!unused->isVisible());
        QCOMPARE(answerBox()->text(), QStringLiteral("ポチ１"));  // the held answer, shown again
        QVERIFY(hint->isVisible());
    }

    void walksPastTheRangeOfASixteenBitIndex() {
        // The largest signed 16-bit number is 32,767, so a question index kept in such a type
        // would overflow before the end of this walk.
        constexpr int kCount = 32770;
        std::string lines;
        for (int i = 1; i <= kCount; ++i) lines += "q" + std::to_string(i) + "\r\n";
        writeBytes(dir->file("many.mon"), lines);
        load("many.mon");
        // The buttons are clicked directly and waited for once after the loop, instead of once for
        // each of the 32,769 clicks. Each click confirms an empty answer, and the last one brings
        // up question 32770.
        for (int i = 1; i < kCount; ++i) button("Command2")->click();
        waitForCommand();
        QCOMPARE(label("Label2")->text(), QStringLiteral("問題 32770"));
        QCOMPARE(label("Label1")->text(), QStringLiteral("q32770"));
        button("Command2")->click();
        waitForCommand();
        QCOMPARE(label("Label2")->text(), QStringLiteral("問題終了"));
        QVERIFY(button("Command3")->isEnabled());
        back();
        QCOMPARE(label("Label2")->text(), QStringLiteral("問題 32770"));
    }

    void aFileComesBackByteForByte() {
        const fs::path chosen = dir->file("Report.bin");
        // Two full blocks and 13 bytes more, so the run has to carry the key over block borders
        // and handle a last block that is not full.
        const std::string original = randomBytes(2 * kBlockSize + 13, 7);
        writeBytes(chosen, original);
        encode(chosen, {{u"好きな色は？", u"あお"}, {u"ペットの名前", u"pochi"}});
        const std::string questions = readBytes(dir->file("Report.bin.mon"));
        const std::string encoded = readBytes(dir->file("Report.bin.qu1"));
        // The chosen file is still there; the restoration replaces it.
        writeBytes(chosen, "a different, shorter file");

        load("Report.bin.mon");
        QCOMPARE(label("Label1")->text(), QStringLiteral("好きな色は？"));
        confirm(QStringLiteral("あ"));
        // The wrong second answer is replaced after one step back. The answers then join to あ +
        // おpochi, the same key as あお + pochi, which the file was encoded with.
        confirm(QStringLiteral("wrong"));
        back();
        // Only the joined answers count, however they are split.
        confirm(QStringLiteral("おpochi"));
        answerBox()->setText(QStringLiteral("typed, never confirmed"));
        CaptionRecorder recorder(window);
        restoreOver(chosen);

        const MessageCall done = onlyMessage();
        QCOMPARE(done.text, QStringLiteral("正常終了しました。"));
        QCOMPARE(done.style, MessageStyle::OkOnly);
        QCOMPARE(done.title, QString());
        // The caption changes exactly twice, to the progress text and back, so the window may not
        // keep the progress text after the run.
        QCOMPARE(recorder.captions,
                 (QStringList{QStringLiteral("復元　　　復元中・・・"), QStringLiteral("復元")}));
        // The target is the original again, byte for byte, and both files of the pair are as they
        // were. That is what makes the second restoration below possible.
        QVERIFY(readBytes(chosen) == original);
        QVERIFY(readBytes(dir->file("Report.bin.qu1")) == encoded);
        QCOMPARE(readBytes(dir->file("Report.bin.mon")), questions);
        QCOMPARE(label("Label2")->text(), QStringLiteral("問題終了"));
        QVERIFY(button("Command3")->isEnabled());

        // Once more: the same file again, and the message again.
        writeBytes(chosen, "changed in between");
        restoreOver(chosen);
        QCOMPARE(onlyMessage().text, QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(chosen) == original);
        // The restored file, its .mon and its .qu1. A fourth entry would be a working file left
        // behind.
        QCOMPARE(folderContents(dir->path()).size(), 3u);
    }

    void wrongAnswersGiveAFileOfTheRightLength() {
        const fs::path chosen = dir->file("w.bin");
        const std::string original = randomBytes(1001, 11);
        writeBytes(chosen, original);
        encode(chosen, {{u"q1", u"a"}, {u"q2", u"b"}});
        load("w.bin.mon");
        confirm(QStringLiteral("a"));
        confirm(QStringLiteral("x"));
        restoreOver(chosen);
        // A .bin file has no shape to check, so nothing warns of the wrong answer and the run ends
        // with the usual message.
        QCOMPARE(onlyMessage().text, QStringLiteral("正常終了しました。"));
        // The key "ax" against "ab": every second byte, the ones under "x", differs.
        const std::string restored = readBytes(chosen);
        QCOMPARE(restored.size(), original.size());
        // The encoding combines each byte with a key byte by exclusive or, the key repeating. At
        // even positions both keys have "a", so the bytes agree. At odd ones "b" and "x" are 0x62
        // and 0x78, which differ, so those bytes must differ too.
        for (std::size_t i = 0; i < original.size(); ++i)
            QVERIFY2((restored[i] != original[i]) == (i % 2 == 1), qPrintable(QString::number(i)));

        // Stepping back to mend the answer restores the file.
        back();
        confirm(QStringLiteral("b"));
        restoreOver(chosen);
        QCOMPARE(onlyMessage().text, QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(chosen) == original);
    }

    void aPairMadeOnJapaneseWindowsRestores() {
        // Code page 932 bytes of "好きな色は？" and "犬の名前は？", each ended by CR LF.
        writeBytes(dir->file("memo.bin.mon"),
                   "\x8D\x44\x82\xAB\x82\xC8\x90\x46\x82\xCD\x81\x48\r\n"
                   "\x8C\xA2\x82\xCC\x96\xBC\x91\x4F\x82\xCD\x81\x48\r\n");
        // The answers "あお" and "ﾎﾟﾁ" (half-width) give the key bytes.
        const std::string key = "\x82\xA0\x82\xA8\xCE\xDF\xC1";
        std::string original;
        // The step of 7 is odd, so the values run through all 256 bytes before they repeat, and
        // the file holds NUL, CR and LF as well as high bytes.
        for (int i = 0; i < 1000; ++i) original += static_cast<char>(i * 7 + 3);
        std::string encoded = original;
        // Encoded here by hand and not with encode(), so that the test doesn't lean on the
        // program's own encoder. The key starts over after 7 bytes: position 7 uses key[0] again.
        for (std::size_t i = 0; i < encoded.size(); ++i)
            encoded[i] = static_cast<char>(encoded[i] ^ key[i % key.size()]);
        writeBytes(dir->file("memo.bin.qu1"), encoded);

        load("memo.bin.mon");
        QCOMPARE(label("Label1")->text(), QStringLiteral("好きな色は？"));
        confirm(QStringLiteral("あお"));
        QCOMPARE(label("Label1")->text(), QStringLiteral("犬の名前は？"));
        confirm(QStringLiteral("ﾎﾟﾁ"));
        restore();
        QCOMPARE(onlyMessage().text, QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(dir->file("memo.bin")) == original);
    }

    void refusalsTouchNothing_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("every answer empty") << "empty";
        QTest::newRow("no encoded file") << "encoded";
        QTest::newRow("question file without .mon") << "name";
    }

    void refusalsTouchNothing() {
        QFETCH(QString, why);
        const fs::path chosen = dir->file("a.txt");
        writeBytes(chosen, "the chosen file");
        encode(chosen, {{u"q1", u"x"}, {u"q2", u"y"}});
        QString questionFile = dir->qfile(QStringLiteral("a.txt.mon"));
        QString expected;
        if (why == "encoded") {
            fs::remove(dir->file("a.txt.qu1"));
            expected = QStringLiteral("暗証化ファイル「") + dir->qfile(QStringLiteral("a.txt.qu1")) +
                       QStringLiteral("」が見つからないため、復元できません。");
        } else if (why == "name") {
            // The target's name is the question file's without .mon. This one has no .mon to take
            // off, so the restoration would write over the questions themselves.
            fs::rename(dir->file("a.txt.mon"), dir->file("questions.txt"));
            // An encoded file of the matching name is put there so that the refusal comes from the
            // question file's name and not from a missing .qu1.
            writeBytes(dir->file("questions.txt.qu1"), "encoded");
            questionFile = dir->qfile(QStringLiteral("questions.txt"));
            expected = QStringLiteral("復元先が問題ファイル「") + questionFile +
                       QStringLiteral(
                           "」自身になるため、復元できません。\n"
                           "問題ファイルの名前は .mon で終わる必要があります。");
        } else {
            expected = QStringLiteral("解答がすべて空のため、復元できません。");
        }
        load(questionFile);
        const bool empty = why == "empty";
        confirm(empty ? QString() : QStringLiteral("x"));
        confirm(empty ? QString() : QStringLiteral("y"));
        // Even with empty answers the walk finishes and the button is enabled; the refusal comes
        // only when it is clicked.
        QVERIFY(button("Command3")->isEnabled());
        const auto before = folderContents(dir->path());
        CaptionRecorder recorder(window);
        restore();
        const MessageCall refusal = onlyMessage();
        QCOMPARE(refusal.text, expected);
        QCOMPARE(refusal.style, MessageStyle::OkOnly);
        QCOMPARE(refusal.title, QString());
        // No caption was recorded, so the refusal came before the run began and not from a run
        // that was broken off.
        QVERIFY(recorder.captions.isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("復元"));
        QVERIFY(folderContents(dir->path()) == before);
    }

    void aFailedWriteKeepsTheEarlierFile() {
        const fs::path chosen = dir->file("big.bin");
        writeBytes(chosen, randomBytes(3 * kBlockSize, 3));
        encode(chosen, {{u"q", u"k"}});
        // The encoded file keeps the larger contents, so the restoration must write far more than
        // this short text, and it meets the limit before it is done.
        writeBytes(chosen, "the only copy");
        load("big.bin.mon");
        confirm(QStringLiteral("k"));

        // Files may not grow past 64 KiB while the restoration runs.
        rlimit normal{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &normal), 0);
        rlimit small = normal;
        // Only the soft limit is lowered. The hard limit stays, so the test can raise the soft one
        // again without special rights.
        small.rlim_cur = 64 * 1024;
        // By default this signal ends the process when a write goes past the limit. Ignored, the
        // write fails with EFBIG instead, and that is the error the window has to report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        CaptionRecorder recorder(window);
        restoreOver(chosen);
        ::setrlimit(RLIMIT_FSIZE, &normal);
        // The handler is put back only after the limit, so no write can meet the limit while the
        // signal would still end the process.
        std::signal(SIGXFSZ, previousHandler);

        const MessageCall failure = onlyMessage();
        // The message names the file the user wanted, not a working file whose name they have
        // never seen.
        QCOMPARE(failure.text, fileErrorText(FileError(FileOp::Write, chosen, EFBIG)));
        QCOMPARE(failure.style, MessageStyle::OkOnly);
        QCOMPARE(failure.title, QString());
        QCOMPARE(recorder.captions,
                 (QStringList{QStringLiteral("復元　　　復元中・・・"), QStringLiteral("復元")}));
        // The earlier file survives whole, so the new contents can't have been written straight
        // into it.
        QCOMPARE(readBytes(chosen), std::string("the only copy"));
        QCOMPARE(folderContents(dir->path()).size(), 3u);  // no half-written file beside it
    }

    void laterChoicesDecideWhichFileIsRestored_data() {
        QTest::addColumn<QString>("choice");
        // The name of the file the restoration must produce, or empty when none may be. A choice
        // that is cancelled or fails leaves the first file in charge; a file without questions
        // takes its place and ends the walk.
        QTest::addColumn<QString>("restored");
        QTest::newRow("cancelled") << "cancel"
                                   << "first.bin";
        QTest::newRow("vanished") << "vanished"
                                  << "first.bin";
        QTest::newRow("without questions") << "empty"
                                           << "";
    }

    void laterChoicesDecideWhichFileIsRestored() {
        QFETCH(QString, choice);
        QFETCH(QString, restored);
        for (const char* name : {"first.bin", "other.bin"}) {
            // Each file's contents carry its own name, so a mix-up of the two pairs would show in
            // the restored bytes. The originals are then removed, and any file found at the end
            // was restored.
            writeBytes(dir->file(name), std::string("contents of ") + name);
            encode(dir->file(name), {{u"q", u"k"}});
            fs::remove(dir->file(name));
        }
        // The other pair's questions are emptied while its encoded file stays, so only the walk's
        // state keeps it from being restored.
        writeBytes(dir->file("other.bin.mon"), "");
        load("first.bin.mon");
        confirm(QStringLiteral("k"));
        if (choice == "cancel") {
            dialogs->queueCancel();
            click("Command1");
        } else if (choice == "vanished") {
            fs::remove(dir->file("other.bin.mon"));
            load("other.bin.mon");
            QVERIFY(onlyMessage().text.contains(dir->qfile(QStringLiteral("other.bin.mon"))));
        } else {
            load("other.bin.mon");
            QCOMPARE(onlyMessage().text, noQuestionsText(dir->qfile(QStringLiteral("other.bin.mon"))));
            // Nothing of the first file's walk is left to act on.
            for (const char* name : {"Command2", "Command3", "Command4"}) QVERIFY(!button(name)->isEnabled());
            // All three buttons are disabled, so these steps must do nothing, not even give a
            // message.
            back();
            confirm(QStringLiteral("k"));
            restore();
            QVERIFY(dialogs->takeMessages().isEmpty());
        }
        if (!restored.isEmpty()) {
            QVERIFY(button("Command3")->isEnabled());
            restore();
            QCOMPARE(onlyMessage().text, QStringLiteral("正常終了しました。"));
        }
        for (const char* name : {"first.bin", "other.bin"}) {
            const bool expected = restored == QLatin1String(name);
            QCOMPARE(fs::exists(dir->file(name)), expected);
            if (expected) QCOMPARE(readBytes(dir->file(name)), std::string("contents of ") + name);
        }
    }

    void aFileAtTheTargetIsReplacedOnlyWhenTheUserSaysSo_data() {
        QTest::addColumn<QString>("atTarget");
        QTest::addColumn<int>("answer");
        const std::pair<const char*, ReplaceButton> answers[] = {
            {"置き換える", kReplace}, {"別の名前で復元", kBeside}, {"キャンセル", kCancel}};
        // Each of the three entries is combined with each of the three answers, nine rows in all.
        for (const char* atTarget : {"file", "link", "dangling link"})
            for (const auto& [caption, answer] : answers)
                QTest::newRow((std::string(atTarget) + ", " + caption).c_str())
                    << QString::fromUtf8(atTarget) << int(answer);
    }

    void aFileAtTheTargetIsReplacedOnlyWhenTheUserSaysSo() {
        QFETCH(QString, atTarget);
        QFETCH(int, answer);
        const fs::path chosen = dir->file("photo.png");
        const std::string original = pngBytes();
        writeBytes(chosen, original);
        encode(chosen, kEntries);
        // The original is cleared away so that each row can put its own kind of entry at the
        // target.
        fs::remove(chosen);
        // Written in every row, so the check at the end can always tell whether something was
        // written through a link.
        writeBytes(dir->file("linked"), "the linked file");
        if (atTarget == "file") writeBytes(chosen, "a newer copy");
        if (atTarget == "link") fs::create_symlink("linked", chosen);
        if (atTarget == "dangling link") fs::create_symlink("nowhere", chosen);
        load("photo.png.mon");
        answerAll(kRight);
        const auto before = folderContents(dir->path());

        CaptionRecorder recorder(window);
        restoreOver(chosen, answer);  // the right answers: no warning in it
        const auto shown = dialogs->takeMessages();
        const fs::path beside = dir->file("photo (復元).png");
        if (answer == kReplace) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, kDone);
            // symlink_status doesn't follow links, so a link left at the target fails here even if
            // it leads to a regular file.
            QVERIFY(fs::is_regular_file(fs::symlink_status(chosen)));
            QVERIFY(readBytes(chosen) == original);
        } else {
            // What stood there is left as it was, a link as a link.
            QCOMPARE(folderContents(dir->path()).at("photo.png"), before.at("photo.png"));
        }
        if (answer == kBeside) {
            QCOMPARE(shown.size(), 1);
            // Restoring beside adds a second line with the new path, since the user didn't choose
            // that name and has to be told where the file went.
            QCOMPARE(shown[0].text, kDone + QStringLiteral("\n「") + pathToQString(beside) +
                                        QStringLiteral("」として復元しました。"));
            QVERIFY(fs::is_regular_file(fs::symlink_status(beside)));
            QVERIFY(readBytes(beside) == original);
            QCOMPARE(folderContents(dir->path()).size(), before.size() + 1);
        } else {
            // Asked without following links, so even a dangling link left under this name would be
            // found.
            QVERIFY(!fs::exists(fs::symlink_status(beside)));
        }
        if (answer == kCancel) {
            QVERIFY(shown.isEmpty());
            // キャンセル ends quietly: no message, no progress caption and, as the next line checks, no
            // change in the folder.
            QVERIFY(recorder.captions.isEmpty());
            QVERIFY(folderContents(dir->path()) == before);
        }
        // Nothing was ever written through the link.
        QCOMPARE(readBytes(dir->file("linked")), std::string("the linked file"));
        // Writing through the dangling link would have created this file.
        QVERIFY(!fs::exists(fs::symlink_status(dir->file("nowhere"))));
        QVERIFY(button("Command3")->isEnabled());
    }

    void aMismatchOverAFileIsAskedOnceInTheReplaceQuestion() {
        const fs::path chosen = dir->file("photo.png");
        const std::string original = pngBytes();
        writeBytes(chosen, original);
        // The original isn't removed, so the target is taken and the warning has to be part of the
        // replace question.
        encode(chosen, kEntries);
        load("photo.png.mon");
        answerAll(kWrong);
        restoreOver(chosen, kReplace, true);
        // No second question: the run followed the one answer.
        QCOMPARE(dialogs->choiceCalls.size(), 1);
        QCOMPARE(onlyMessage().text, kDone);
        const std::string restored = readBytes(chosen);
        // A wrong key changes bytes but never their number, so the length must match while the
        // contents differ. That the user agreed to.
        QCOMPARE(restored.size(), original.size());
        QVERIFY(restored != original);
    }

    void besideTheTargetTheNextFreeNameIsTaken() {
        const fs::path chosen = dir->file("旅行の記録2026.png");
        const std::string original = pngBytes();
        writeBytes(chosen, original);
        encode(chosen, kEntries);
        writeBytes(chosen, "the file that stays");
        // The first name the search would try is taken before the restoration even starts.
        writeBytes(dir->file("旅行の記録2026 (復元).png"), "an earlier restoration");
        load("旅行の記録2026.png.mon");
        answerAll(kRight);
        // A name taken while the question is up is never written over either.
        restoreOver(chosen, kBeside, false,
                    [&] { writeBytes(dir->file("旅行の記録2026 (復元 2).png"), "appeared meanwhile"); });
        // (復元) was taken from the start and (復元 2) appeared while the question was up, so the next
        // free number is 3. A name settled before the question and not checked again would have
        // overwritten the second file.
        const fs::path beside = dir->file("旅行の記録2026 (復元 3).png");
        QCOMPARE(onlyMessage().text, kDone + QStringLiteral("\n「") + pathToQString(beside) +
                                         QStringLiteral("」として復元しました。"));
        QVERIFY(readBytes(beside) == original);
        QCOMPARE(readBytes(chosen), std::string("the file that stays"));
        QCOMPARE(readBytes(dir->file("旅行の記録2026 (復元).png")), std::string("an earlier restoration"));
        QCOMPARE(readBytes(dir->file("旅行の記録2026 (復元 2).png")), std::string("appeared meanwhile"));
        // The standing file, its .mon and .qu1, the earlier restoration, the one that appeared
        // meanwhile and the new one.
        QCOMPARE(folderContents(dir->path()).size(), 6u);
    }

    // 82 × あ + ".bin" is 250 bytes; " (復元)" would make it 259, over the
    // limit of 255. The search once spun for ever on that name.
    void aLongNameIsRestoredBesideUnderAShorterName() {
        std::string stem;
        for (int i = 0; i < 82; ++i) stem += "あ";
        const QString name = QString::fromStdString(stem + ".bin");
        const fs::path chosen = pathFromQString(dir->qfile(name));
        writeBytes(chosen, "the original");
        encode(chosen, {{u"q", u"k"}});
        writeBytes(chosen, "the file that stays");
        load(dir->qfile(name + QStringLiteral(".mon")));
        confirm(QStringLiteral("k"));
        // Only a guard against a hang: the test fails, rather than waits for ever.
        QTimer hang;
        hang.setSingleShot(true);
        connect(&hang, &QTimer::timeout, [] { qFatal("the restoration beside a long name never ended"); });
        hang.start(30000);
        restoreOver(chosen, kBeside);
        hang.stop();
        // Each あ is 3 bytes and " (復元)" is 9. With 80 of them the name has 240 + 9 + 4 = 253
        // bytes; with 81 it would have 256, one over the limit. The name is cut between
        // characters, never inside one.
        const fs::path beside = dir->file(stem.substr(0, 80 * 3) + " (復元).bin");
        QCOMPARE(onlyMessage().text, kDone + QStringLiteral("\n「") + pathToQString(beside) +
                                         QStringLiteral("」として復元しました。"));
        QCOMPARE(readBytes(beside), std::string("the original"));
        QCOMPARE(readBytes(chosen), std::string("the file that stays"));
    }

    // Root restores into a shared folder where another user planted the
    // target, open to all, or a link to such a file: the question names the
    // owner and the permissions, and after 置き換える the secret is root's,
    // with the permissions of a new file.
    void anotherUsersFileIsNamedAndNeverGetsTheSecret_data() {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }
    void anotherUsersFileIsNamedAndNeverGetsTheSecret() {
        QFETCH(bool, throughLink);
        // Giving a file to another user needs root, so the test is skipped for anyone else.
        if (::geteuid() != 0) QSKIP("only root can plant a file of another user");
        const fs::path chosen = dir->file("secret.txt");
        writeBytes(chosen, kUtf8Text);
        encode(chosen, kEntries);
        fs::remove(chosen);
        // In the link row the foreign file gets a name of its own and the target is only a link to
        // it; otherwise the foreign file is the target.
        const fs::path planted = throughLink ? dir->file("planted") : chosen;
        writeBytes(planted, "planted by nobody");
        // Open to everyone on purpose. If the restoration wrote into this file or took over its
        // permissions, any user could read the secret.
        fs::permissions(planted, fs::perms(0666));
        QCOMPARE(::chown(planted.c_str(), 65534, 65534), 0);
        if (throughLink) fs::create_symlink("planted", chosen);
        load("secret.txt.mon");
        answerAll(kRight);

        restoreOver(chosen, kReplace);
        const QString asked = dialogs->choiceCalls.last().question.text;
        // The link row's line begins with リンク先の, but it ends in the same words, so this check and
        // the next serve both rows.
        QVERIFY2(asked.contains(QStringLiteral("所有者：nobody（UID 65534）\n")), qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("アクセス権：rw-rw-rw-（0666）\n")), qPrintable(asked));
        QCOMPARE(asked.contains(QStringLiteral("今あるリンク\n  リンク先：planted\n")), throughLink);
        QCOMPARE(onlyMessage().text, kDone);
        QCOMPARE(readBytes(chosen), kUtf8Text);
        struct stat restored {};
        // lstat looks at the entry itself. With stat, a link that was still there would pass for
        // the file it leads to.
        QCOMPARE(::lstat(chosen.c_str(), &restored), 0);
        QVERIFY(S_ISREG(restored.st_mode));
        QCOMPARE(restored.st_uid, 0u);
        // The mask can only be read by setting another one, so it is set and put back at once.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        // A new file gets 0666 less the mask, 0644 with a mask of 022. Comparing with 07777 takes
        // in the special bits too, so none of those may appear either.
        QCOMPARE(restored.st_mode & 07777, 0666u & ~mask);
        if (throughLink) QCOMPARE(readBytes(planted), std::string("planted by nobody"));
    }

    void aCopyBesideAPrivateFileIsPrivate() {
        const fs::path chosen = dir->file("diary.txt");
        writeBytes(chosen, kUtf8Text);
        encode(chosen, kEntries);
        // The copy lies beside a file that only its owner can read. With the permissions of an
        // ordinary new file it could show the same contents to others.
        fs::permissions(chosen, fs::perms(0600));
        load("diary.txt.mon");
        answerAll(kRight);
        restoreOver(chosen, kBeside);
        const fs::path beside = dir->file("diary (復元).txt");
        QVERIFY(onlyMessage().text.contains(pathToQString(beside)));
        QCOMPARE(readBytes(beside), kUtf8Text);
        struct stat restored {};
        QCOMPARE(::stat(beside.c_str(), &restored), 0);
        // No bit for the group or for others may be set; the owner's own bits are left open.
        QCOMPARE(restored.st_mode & 0077, 0u);
    }

    void aMismatchWithNothingAtTheTargetIsAskedBeforeWriting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("answer");
        const std::pair<const char*, std::string> files[] = {
            {"photo.png", pngBytes()}, {"旅行の記録.txt", kUtf8Text}, {"買い物.txt", cp932Text()}};
        // Three files with two answers each, six rows. The two texts differ in encoding, so the
        // check must know text in UTF-8 as well as in code page 932.
        for (const auto& [name, bytes] : files) {
            const QByteArray content = QByteArray::fromStdString(bytes);
            QTest::newRow((std::string(name) + ", 解答を見直す").c_str())
                << QString::fromUtf8(name) << content << int(kReview);
            QTest::newRow((std::string(name) + ", このまま復元する").c_str())
                << QString::fromUtf8(name) << content << int(kRestoreAnyway);
        }
    }

    void aMismatchWithNothingAtTheTargetIsAskedBeforeWriting() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, answer);
        const std::string original = bytes.toStdString();
        const fs::path chosen = encodedAndGone(name, original);
        answerAll(kWrong);
        // Noted after the pair was made and the original removed, so any file the window writes
        // before or without an agreement shows as a difference.
        const auto before = folderContents(dir->path());

        dialogs->queueChoice(answer);
        restore();
        QCOMPARE(dialogs->choiceCalls.size(), 1);
        const ChoiceQuestion& question = dialogs->choiceCalls[0].question;
        QCOMPARE(question.title, QStringLiteral("ファイルの復元"));
        // PNG is set between spaces in the sentence and テキスト is not, so the spaces belong to the
        // kind here.
        const QString kind =
            name.endsWith(QLatin1String(".png")) ? QStringLiteral(" PNG ") : QStringLiteral("テキスト");
        QCOMPARE(question.text,
                 QStringLiteral("この解答では、内容が正しい") + kind +
                     QStringLiteral("になりません。解答のどれかが違っている可能性が高いです。"));
        QCOMPARE(question.buttons, kMismatchButtons);
        QCOMPARE(question.safeAnswer, int(kReview));

        if (answer == kRestoreAnyway) {
            QCOMPARE(onlyMessage().text, kDone);
            const std::string restored = readBytes(chosen);
            QCOMPARE(restored.size(), original.size());
            QVERIFY(restored != original);
            return;
        }
        // Back to the walk with nothing written and every answer kept.
        QVERIFY(dialogs->takeMessages().isEmpty());
        QVERIFY(folderContents(dir->path()) == before);
        // The walk was finished, but the mistake may be in any answer, so the user is taken back
        // to the first question with the first answer in the box. No earlier question exists,
        // hence the disabled 前に戻る.
        QCOMPARE(label("Label2")->text(), QStringLiteral("問題 1"));
        QCOMPARE(answerBox()->text(), kWrong[0]);
        QVERIFY(button("Command2")->isEnabled());
        QVERIFY(!button("Command4")->isEnabled());
        confirm(kRight[0]);
        QCOMPARE(answerBox()->text(), kWrong[1]);
        // The second answer was right all along and is confirmed just as the box shows it, which
        // proves that it was kept.
        confirm(answerBox()->text());
        // Mended, it restores with no question at all.
        restore();
        // Still the one question from before: with the right answers the contents fit the name,
        // and the target is still free.
        QCOMPARE(dialogs->choiceCalls.size(), 1);
        QCOMPARE(onlyMessage().text, kDone);
        QVERIFY(readBytes(chosen) == original);
    }

    void nothingIsAskedWhenTheAnswersFitOrTheNameTellsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wrong");
        const auto bytes = [](const std::string& text) { return QByteArray::fromStdString(text); };
        QTest::newRow("a PNG") << "photo.png" << bytes(pngBytes()) << false;
        QTest::newRow("text in UTF-8") << "旅行の記録.txt" << bytes(kUtf8Text) << false;
        QTest::newRow("text in code page 932") << "買い物.txt" << bytes(cp932Text()) << false;
        // These names promise no particular contents, so there is nothing to hold the result
        // against. Even wrong answers raise no question, although the bytes themselves are of a
        // kind that could be recognised.
        QTest::newRow("a .bin, wrong answers") << "data.bin" << bytes(pngBytes()) << true;
        QTest::newRow("a .dat, wrong answers") << "data.dat" << bytes(kUtf8Text) << true;
        QTest::newRow("no extension, wrong answers") << "記録" << bytes(pngBytes()) << true;
    }

    void nothingIsAskedWhenTheAnswersFitOrTheNameTellsNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wrong);
        const std::string original = bytes.toStdString();
        const fs::path chosen = encodedAndGone(name, original);
        answerAll(wrong ? kWrong : kRight);
        restore();
        QVERIFY(dialogs->choiceCalls.isEmpty());
        QCOMPARE(onlyMessage().text, kDone);
        // The final message is the same either way; only the bytes tell whether the answers were
        // right.
        QCOMPARE(readBytes(chosen) == original, !wrong);
    }

    void aTargetChangedWhileTheQuestionIsUpIsNeverReplaced_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("swapped for another file") << "file";
        QTest::newRow("swapped for a link") << "link";
        QTest::newRow("swapped for a folder") << "folder";
    }

    void aTargetChangedWhileTheQuestionIsUpIsNeverReplaced() {
        QFETCH(QString, change);
        // A .dat file has no shape to check, so the replace question comes without a warning and
        // the swap is the only thing out of order.
        const fs::path chosen = dir->file("plan.dat");
        writeBytes(chosen, "the original");
        encode(chosen, {{u"q", u"k"}});
        writeBytes(chosen, "the file the user agreed to replace");
        writeBytes(dir->file("other"), "another file");
        load("plan.dat.mon");
        confirm(QStringLiteral("k"));

        // The swap happens after the question was put together but before its answer arrives. The
        // user's 置き換える was meant for the file described there, not for what stands at the target
        // now.
        restoreOver(chosen, kReplace, false, [&] {
            fs::remove(chosen);
            if (change == "file") fs::rename(dir->file("other"), chosen);
            if (change == "link") fs::create_symlink("other", chosen);
            if (change == "folder") fs::create_directory(chosen);
        });

        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        // A folder is refused as soon as the new file is to be created. A file or a link is
        // noticed only when the finished file is to take the target's name, so the error names
        // another step.
        const FileError refusal = change == "folder" ? FileError(FileOp::Create, chosen, EISDIR)
                                                     : FileError(FileOp::Rename, chosen, EEXIST);
        QCOMPARE(shown[0].text, fileErrorText(refusal));
        // The user is told that the entry changed, not just that a file exists.
        if (change != "folder") QVERIFY(shown[0].text.contains(QStringLiteral("別のもの")));
        QCOMPARE(window->windowTitle(), QStringLiteral("復元"));
        // Whatever was put there must still be there and of the same kind; the agreement given for
        // the old file doesn't carry over.
        if (change == "file") QCOMPARE(readBytes(chosen), std::string("another file"));
        if (change == "link") QVERIFY(fs::is_symlink(fs::symlink_status(chosen)));
        if (change == "folder") QVERIFY(fs::is_directory(fs::symlink_status(chosen)));
        // In the file row "other" itself was moved to the target, so it is gone from its old
        // place. For the same reason the count below is 3 there and 4 in the other rows, where
        // "other" lies beside the target's entry and its pair.
        if (change != "file") QCOMPARE(readBytes(dir->file("other")), std::string("another file"));
        // No working file stays beside the target.
        QCOMPARE(folderContents(dir->path()).size(), change == "file" ? 3u : 4u);
    }

    void closingUnloadsTheWindow() {
        QSignalSpy unloaded(window.data(), &ChildWindow::unloaded);
        window->show();
        window->close();
        // Exactly one signal for one closing; a second would tell a listener twice about the same
        // window.
        QCOMPARE(unloaded.count(), 1);
        // The window is deleted later by the event loop and not inside close(), so the test waits
        // for the pointer to turn null. cleanup() then finds nothing left to delete.
        QTRY_VERIFY(window.isNull());
    }
};

QTEST_MAIN(RestoreWindowTest)
#include "restore_window_test.moc"
