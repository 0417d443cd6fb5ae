// SPDX-License-Identifier: MIT
// The restoration's questions before it writes: the real box's buttons,
// default, Escape and close box, and the texts and answers of the replace
// and mismatch questions.

#include "ui/dialogs/qt_dialog_service.hpp"
#include "ui/restore_window/restore_questions.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/when_shown.hpp"
#include "ui/adapters/paths.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Finds a button by its whole caption, access key mark included, so "キャンセル" alone would not match
// "キャンセル(&C)". Gives nullptr when nothing matches; the button rows below call click() on the
// result at once, so their text must be the exact caption.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

// Written as UTF-8 so that the Japanese name is the same bytes whatever the compiler's own
// character set. The replace question must quote this path in full.
const std::filesystem::path kTarget = u8"/home/u/旅行の記録2026.tar";

// The time is built from a local QDateTime and stored as seconds since the epoch. The texts
// expected below show local time again, so they hold in whatever time zone the tests run.
EntryFacts regularFile(std::int64_t size, const QDateTime& modified, uid_t owner, mode_t permissions) {
    return {S_IFREG, size, modified.toSecsSinceEpoch(), 0, owner, permissions};
}

// By default the file belongs to whoever runs the tests, so the question has no reason to speak of
// owners. Another uid makes ownedByUser false. The size is 300 × 1,048,576 = 314,572,800 bytes,
// which the question must show as 300.00 MiB.
StandingEntry aFile(uid_t owner = ::geteuid(), mode_t permissions = 0644) {
    StandingEntry standing;
    standing.kind = StandingKind::File;
    standing.own = regularFile(314572800, QDateTime(QDate(2026, 12, 1), QTime(9, 30, 5)), owner, permissions);
    standing.ownedByUser = owner == ::geteuid();
    return standing;
}

// Puts together the parts of a plan that the replace question is tested on, without touching the
// disk. A mismatch here is a certain one, with TAR as the kind; otherwise only the verdict is set
// and the rest of the shape keeps its defaults.
RestorePlan planOver(const StandingEntry& standing, std::int64_t restoredSize, bool mismatch) {
    RestorePlan plan;
    plan.paths.target = kTarget;
    plan.standing = standing;
    plan.restoredSize = restoredSize;
    if (mismatch) plan.shape = {ShapeVerdict::Mismatch, true, u"TAR"};
    else plan.shape.verdict = ShapeVerdict::Fits;
    return plan;
}

// Asks with no answer queued, so the scripted dialogs fall back on the safe answer; the answer is
// dropped and only the recorded text is used. The text is returned by value because the dialogs
// end with this function.
QString askReplaceText(bool mismatch) {
    ScriptedDialogs dialogs;
    askReplace(dialogs, nullptr, planOver(aFile(), 10, mismatch));
    return dialogs.choiceCalls.constFirst().question.text;
}

}  // namespace

class RestoreQuestionsTest : public QObject {
    Q_OBJECT

private slots:
    // How the user leaves the box: each button, its access key, Enter,
    // Escape, the close box.
    void theRealBoxGivesTheSafeAnswerUnlessAnotherButtonIsPressed_data() {
        // The action is either a button's exact caption or one of the words the test below looks
        // for. The answer is the position of the expected button in the question's list, so Enter,
        // Escape and the close box must all give 2, キャンセル.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::newRow("置き換える") << "置き換える(&R)" << 0;
        QTest::newRow("別の名前で復元") << "別の名前で復元(&N)" << 1;
        QTest::newRow("キャンセル") << "キャンセル(&C)" << 2;
        QTest::newRow("Alt+R") << "alt+R" << 0;
        QTest::newRow("Alt+N") << "alt+N" << 1;
        QTest::newRow("Enter") << "enter" << 2;
        QTest::newRow("Escape") << "escape" << 2;
        QTest::newRow("close box") << "close" << 2;
    }
    void theRealBoxGivesTheSafeAnswerUnlessAnotherButtonIsPressed() {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QStringList seenButtons;
        QString seenDefault, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // The handler has to be set up before AskChoice, which returns only once the box has been
        // answered. It first notes what the box shows and then leaves it in the way the row asks,
        // since the box can't be looked at afterwards.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) seenButtons.append(button->text());
            // A box without a default button gives an empty string here, which fails the
            // comparison further down instead of crashing inside the handler.
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            seenText = box->text();
            seenIcon = box->icon();
            if (action == QLatin1String("enter")) QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("escape")) QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("close")) box->close();
            else if (action.startsWith(QLatin1String("alt+"))) {
                // Access keys work in the active window only; a key that
                // pressed nothing closes the box after a while, which then
                // gives the safe answer and fails the row instead of hanging.
                box->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(box));
                // The box is the timer's context object, so the timer goes away with it. When the
                // access key has worked, nothing fires later.
                QTimer::singleShot(5000, box, [box] { box->close(); });
                // The last character of the action is the key to press: "alt+N" sends N together
                // with Alt.
                QTest::keyClick(box, action.back().toLatin1(), Qt::AltModifier);
            } else buttonTitled(box, action)->click();
        });
        QtDialogService service;
        // The 2 is the safe answer, an index into the three buttons. The last string holds one
        // access key for each button in the same order, so R goes to the first and its caption
        // becomes "置き換える(&R)".
        ChoiceQuestion question{
            QStringLiteral("ファイルの復元"),
            QStringLiteral("一行目\n二行目"),
            {QStringLiteral("置き換える"), QStringLiteral("別の名前で復元"), QStringLiteral("キャンセル")},
            2,
            ChoiceIcon::Warning,
            QStringLiteral("RNC")};
        QCOMPARE(service.AskChoice(nullptr, question), answer);
        // The order in which a message box lists its buttons depends on their roles and the
        // platform's layout. Both lists are sorted, so only the captions count.
        seenButtons.sort();
        QStringList expected{QStringLiteral("置き換える(&R)"), QStringLiteral("別の名前で復元(&N)"),
                             QStringLiteral("キャンセル(&C)")};
        expected.sort();
        QCOMPARE(seenButtons, expected);
        QCOMPARE(seenDefault, QStringLiteral("キャンセル(&C)"));
        QCOMPARE(seenText, question.text);
        // A question about a file the user has, not a stop.
        QCOMPARE(seenIcon, QMessageBox::Warning);
    }

    void theReplaceQuestionShowsWhatIsAtStake() {
        ScriptedDialogs dialogs;
        const ReplaceAnswer answers[] = {ReplaceAnswer::Replace, ReplaceAnswer::RestoreBeside,
                                         ReplaceAnswer::Cancel};
        // Each button's position must lead to the answer at the same position: 0 replaces, 1
        // restores beside, 2 cancels. Swapping two captions without their answers would overwrite
        // a file the user wanted to keep.
        for (int button = 0; button < 3; ++button) {
            dialogs.queueChoice(button);
            QCOMPARE(askReplace(dialogs, nullptr, planOver(aFile(), 314572800, false)), answers[button]);
        }
        // Closed without a scripted answer: nothing is replaced.
        QCOMPARE(askReplace(dialogs, nullptr, planOver(aFile(), 1, false)), ReplaceAnswer::Cancel);
        // This is the question from the first round of the loop, with 314,572,800 bytes to
        // restore, not the later one with 1 byte. The reference may only be read until another
        // question is recorded, because adding to the list can move its elements.
        const ChoiceQuestion& asked = dialogs.choiceCalls.constFirst().question;
        QCOMPARE(asked.title, QStringLiteral("ファイルの復元"));
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("置き換える"), QStringLiteral("別の名前で復元"),
                                             QStringLiteral("キャンセル")}));
        QCOMPARE(asked.safeAnswer, 2);
        // Every answer has an access key of its own.
        QCOMPARE(asked.accessKeys.size(), asked.buttons.size());
        // A set drops duplicates, so the sizes are equal only when no letter occurs twice. Keys R,
        // N, N would give 2 against 3.
        QCOMPARE(QSet<QChar>(asked.accessKeys.begin(), asked.accessKeys.end()).size(),
                 asked.accessKeys.size());
        QVERIFY2(asked.text.contains(QStringLiteral("「/home/u/旅行の記録2026.tar」はすでにあります。")),
                 qPrintable(asked.text));
        // The size is given rounded and in full: 314,572,800 / 1,048,576 = 300.00 MiB. The line
        // breaks and indents are part of the check, so the existing file's size and time must
        // stand together under its heading.
        QVERIFY2(
            asked.text.contains(QStringLiteral(
                "今あるファイル\n  大きさ：300.00 MiB（314,572,800 バイト）\n  更新日時：2026/12/01 09:30:05\n")),
            qPrintable(asked.text));
        QVERIFY2(asked.text.contains(
                     QStringLiteral("復元するファイル\n  大きさ：300.00 MiB（314,572,800 バイト）")),
                 qPrintable(asked.text));
        QVERIFY(!asked.text.contains(QStringLiteral("解答が違っている")));
        // The user's own file: nothing said of owners.
        QVERIFY(!asked.text.contains(QStringLiteral("所有者")));

        // After a mismatch the warning is in this one question, first.
        dialogs.queueChoice(2);
        askReplace(dialogs, nullptr, planOver(aFile(), 314572800, true));
        QVERIFY2(
            dialogs.choiceCalls.constLast().question.text.startsWith(QStringLiteral(
                "この解答では、内容が正しい TAR になりません。解答のどれかが違っている可能性が高いです。\n")),
            qPrintable(dialogs.choiceCalls.constLast().question.text));
    }

    // A link is shown as a link, with where it leads and what is there; a
    // file of another user with its owner and permissions, and what
    // replacing it keeps of them (nothing). キャンセル stays the default.
    void theQuestionSaysWhatKindOfEntryAndWhoseItIs_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        // The sentence starts at its particle because the subject differs: the rows put 今あるファイル
        // before it for a plain file and リンク先 for what a link leads to.
        const QString others = QStringLiteral(
            "の所有者はあなたではありません。復元したファイルはあなたのものになり、所有者とアクセス権は引き継ぎません。");
        // This owner has a name, so the name comes first and the number follows in brackets. The
        // linked file of uid 4322 further down has no name set, and there the number stands alone.
        QTest::newRow("another user's file")
            << "other file"
            << QStringList{QStringLiteral(
                               "今あるファイル\n  大きさ：300.00 MiB（314,572,800 バイト）\n  更新日時：2026/12/01 09:30:05\n"
                               "  所有者：guest（UID 4321）\n  アクセス権：rw-rw-rw-（0666）\n"),
                           QStringLiteral("今あるファイル") + others}
            << QStringList{QStringLiteral("リンク")};
        // The link itself is 11 bytes long and the file it leads to 1,536, which is 1.50 KiB. Only
        // the latter may be shown, hence the ban on "11 バイト". The restored size is 10, so it can't
        // be mistaken for the link's.
        QTest::newRow("a link to a file")
            << "link"
            << QStringList{QStringLiteral(
                               "今あるリンク\n  リンク先：../shared/旅行.tar\n"
                               "  リンク先の大きさ：1.50 KiB（1,536 バイト）\n  リンク先の更新日時：2025/03/04 05:06:07\n"
                               "復元するファイル"),
                           QStringLiteral(
                               "置き換えると、リンクは復元したファイルに変わります（リンク先はそのまま残ります）。")}
            << QStringList{QStringLiteral("所有者"), QStringLiteral("11 バイト")};
        QTest::newRow("a link to another user's file")
            << "other link"
            << QStringList{QStringLiteral(
                               "  リンク先の所有者：UID 4322\n  リンク先のアクセス権：rw-r-----（0640）\n"),
                           QStringLiteral("リンク先") + others}
            << QStringList{};
        // Nothing is there to measure, so the heading of the restored file must follow the link's
        // target directly, with no lines for size, time or owner between them.
        QTest::newRow("a dangling link")
            << "dangling"
            << QStringList{QStringLiteral(
                   "今あるリンク\n  リンク先：nowhere（見つかりません）\n復元するファイル")}
            << QStringList{QStringLiteral("大きさ：11"), QStringLiteral("所有者")};
    }
    void theQuestionSaysWhatKindOfEntryAndWhoseItIs() {
        QFETCH(QString, entry);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        StandingEntry standing;
        if (entry == QLatin1String("other file")) {
            // Owners that are never the user's (the tests may run as anyone).
            standing = aFile(4321, 0666);
            standing.ownerName = "guest";
        } else {
            standing.kind =
                entry == QLatin1String("dangling") ? StandingKind::DanglingLink : StandingKind::Link;
            standing.linkText =
                entry == QLatin1String("dangling") ? fs::path("nowhere") : fs::path(u8"../shared/旅行.tar");
            // These are the facts of the link itself. It belongs to the current user in each link
            // row, so a foreign owner can only come from the file it leads to.
            standing.own = {S_IFLNK, 11, 0, 0, ::geteuid(), 0777};
            const uid_t owner = entry == QLatin1String("other link") ? 4322 : ::geteuid();
            // A dangling link leads to nothing, so its linked facts stay unset.
            if (standing.kind == StandingKind::Link)
                standing.linked =
                    regularFile(1536, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)), owner, 0640);
            // Ownership is taken from seen() and not from own, which would call the "other link"
            // row the user's file although uid 4322 owns the linked one.
            standing.ownedByUser = standing.seen().owner == ::geteuid();
        }
        ScriptedDialogs dialogs;
        // No answer is queued, so this also checks that the fallback is キャンセル for each kind of
        // entry.
        QCOMPARE(askReplace(dialogs, nullptr, planOver(standing, 10, false)), ReplaceAnswer::Cancel);
        const ChoiceQuestion& asked = dialogs.choiceCalls.constFirst().question;
        QCOMPARE(asked.safeAnswer, 2);
        // The dialog must show exactly what replaceQuestionText gives, with nothing added. The
        // window's tests rely on the same function for their expected texts.
        QCOMPARE(asked.text,
                 replaceQuestionText(kTarget, standing, 10, ShapeJudgement{ShapeVerdict::Fits, false, {}}));
        for (const QString& part : shown) QVERIFY2(asked.text.contains(part), qPrintable(asked.text));
        for (const QString& part : notShown) QVERIFY2(!asked.text.contains(part), qPrintable(asked.text));
    }

    void theMismatchQuestionDefaultsToReviewingTheAnswers() {
        ScriptedDialogs dialogs;
        // Position 0 goes back to the answers and 1 restores anyway. The third call below has
        // nothing queued and must end like the first, because here the safe answer is 0, not 2 as
        // in the replace question.
        dialogs.queueChoice(0);
        const ShapeJudgement sure{ShapeVerdict::Mismatch, true, u"TAR"};
        QCOMPARE(askShapeMismatch(dialogs, nullptr, u8"/d/旅行の記録2026.tar", sure),
                 MismatchAnswer::ReviewAnswers);
        dialogs.queueChoice(1);
        QCOMPARE(askShapeMismatch(dialogs, nullptr, u8"/d/旅行の記録2026.tar", sure),
                 MismatchAnswer::RestoreAnyway);
        QCOMPARE(askShapeMismatch(dialogs, nullptr, "/d/a.tar", sure), MismatchAnswer::ReviewAnswers);
        const ChoiceQuestion& asked = dialogs.choiceCalls.constFirst().question;
        QCOMPARE(
            asked.text,
            QStringLiteral(
                "この解答では、内容が正しい TAR になりません。解答のどれかが違っている可能性が高いです。"));
        QCOMPARE(asked.buttons,
                 (QStringList{QStringLiteral("解答を見直す"), QStringLiteral("このまま復元する")}));
        QCOMPARE(asked.safeAnswer, 0);
        QCOMPARE(asked.icon, ChoiceIcon::Warning);
    }

    void theExtensionNamedIsTheOneThatKeepsTheType_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tar") << "/d/旅行の記録2026.tar"
                             << "「.tar」";
        // Both parts are named, since .gz alone would not say what kind of file it is. In the next
        // row .v2 is only part of the name, so just .pdf counts.
        QTest::newRow("compressed tar") << "/d/backup.tar.gz"
                                        << "「.tar.gz」";
        QTest::newRow("dotted name") << "/d/report.v2.pdf"
                                     << "「.pdf」";
        // The dot in the folder name must not be taken for the start of an extension, and the
        // extension keeps its capitals as the user wrote them.
        QTest::newRow("text") << "/d.x/memo.TXT"
                              << "「.TXT」";
        QTest::newRow("database") << "/d/people.db"
                                  << "「.db」";
    }
    void theExtensionNamedIsTheOneThatKeepsTheType() {
        QFETCH(QString, target);
        QFETCH(QString, shown);
        // Neither certain nor with a kind to name, so the text can only speak of the file's
        // extension.
        const ShapeJudgement guessed{ShapeVerdict::Mismatch, false, {}};
        QVERIFY2(shapeMismatchText(pathFromQString(target), guessed).contains(shown),
                 qPrintable(shapeMismatchText(pathFromQString(target), guessed)));
    }

    // A doubt without certainty (a database whose start a wrong key hid)
    // names the file's kind by its name and claims no more.
    void aDoubtSpeaksOfTheNamesKindAndClaimsNoCertainty() {
        // The kind is given as SQLite, but without certainty the sentence must speak of 「.db」 and
        // say only that the answers may be wrong.
        QCOMPARE(
            shapeMismatchText("/d/people.db", {ShapeVerdict::Mismatch, false, u"SQLite"}),
            QStringLiteral(
                "この解答では、内容が「.db」ファイルの形になりません。解答が違っている可能性があります。"));
    }

    // When the kind's own checksums or structure failed, the question says
    // so plainly; it speaks of what the answers would give, since nothing is
    // written yet.
    void aSureMismatchSaysTheAnswersAreVeryLikelyWrong() {
        QCOMPARE(
            shapeMismatchText("/d/photo.png", {ShapeVerdict::Mismatch, true, u"PNG"}),
            QStringLiteral(
                "この解答では、内容が正しい PNG になりません。解答のどれかが違っている可能性が高いです。"));
        // A Latin name such as PNG has a space on each side in the sentence, while テキスト joins the
        // Japanese words without any.
        QCOMPARE(
            shapeMismatchText("/d/memo.txt", {ShapeVerdict::Mismatch, true, u"テキスト"}),
            QStringLiteral(
                "この解答では、内容が正しいテキストになりません。解答のどれかが違っている可能性が高いです。"));
        // The same warning must arrive through the replace question too, and at its very start.
        // When the shape fits, it may not appear anywhere in the text.
        const QString sure = askReplaceText(true);
        QVERIFY2(sure.startsWith(QStringLiteral("この解答では、内容が正しい TAR になりません。")),
                 qPrintable(sure));
        QVERIFY(!askReplaceText(false).contains(QStringLiteral("この解答では")));
    }

    void sizesAsFileManagersShowThem() {
        // Below 1,024 only the byte count is given. From there on the rounded size comes first:
        // 1,536 / 1,024 = 1.50 KiB.
        QCOMPARE(sizeText(0), QStringLiteral("0 バイト"));
        QCOMPARE(sizeText(1023), QStringLiteral("1,023 バイト"));
        // The progress dialog's and the file dialog's units.
        QCOMPARE(sizeText(1536), QStringLiteral("1.50 KiB（1,536 バイト）"));
        // This is 2 × 1,024³, one more than a signed 32-bit number can hold, so a size cut to 32
        // bits would show here.
        QCOMPARE(sizeText(2147483648), QStringLiteral("2.00 GiB（2,147,483,648 バイト）"));
        QCOMPARE(permissionsText(0666), QStringLiteral("rw-rw-rw-（0666）"));
        // The letters cover only the nine ordinary permission bits, 750 giving rwxr-x---. The
        // leading 4, set-user-ID, shows in the octal figure alone.
        QCOMPARE(permissionsText(04750), QStringLiteral("rwxr-x---（4750）"));
    }
};

// Supplies main() with the application object that the widgets need. The .moc file has to be
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(RestoreQuestionsTest)
#include "restore_questions_test.moc"
