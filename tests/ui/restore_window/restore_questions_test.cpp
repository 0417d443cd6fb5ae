// SPDX-License-Identifier: MIT
// The restoration's questions before it writes: the real box's buttons,
// default, Escape and close box, and the texts and answers of the replace
// and mismatch questions.

#include "ui/dialogs/qt_dialog_service.hpp"
#include "ui/restore_window/restore_questions.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/when_shown.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace anshou;
using namespace anshou::testing;

namespace {

QAbstractButton* buttonTitled(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

const StandingFile kStanding{QStringLiteral("/home/u/旅行の記録2026.tar"), 314572800,
                             QDateTime(QDate(2026, 12, 1), QTime(9, 30, 5))};

}  // namespace

class RestoreQuestionsTest : public QObject {
    Q_OBJECT

private slots:
    // How the user leaves the box: each button, its access key, Enter,
    // Escape, the close box.
    void theRealBoxGivesTheSafeAnswerUnlessAnotherButtonIsPressed_data() {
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
        whenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) seenButtons.append(button->text());
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            seenText = box->text();
            seenIcon = box->icon();
            if (action == QLatin1String("enter")) QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("escape")) QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("close")) box->close();
            else if (action.startsWith(QLatin1String("alt+")))
                QTest::keyClick(box, action.back().toLatin1(), Qt::AltModifier);
            else buttonTitled(box, action)->click();
        });
        QtDialogService service;
        ChoiceQuestion question{
            QStringLiteral("ファイルの復元"),
            QStringLiteral("一行目\n二行目"),
            {QStringLiteral("置き換える"), QStringLiteral("別の名前で復元"), QStringLiteral("キャンセル")},
            2,
            ChoiceIcon::Warning,
            QStringLiteral("RNC")};
        QCOMPARE(service.AskChoice(nullptr, question), answer);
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
        for (int button = 0; button < 3; ++button) {
            dialogs.queueChoice(button);
            QCOMPARE(askReplace(dialogs, nullptr, kStanding, 314572800, false), answers[button]);
        }
        // Closed without a scripted answer: nothing is replaced.
        QCOMPARE(askReplace(dialogs, nullptr, kStanding, 1, false), ReplaceAnswer::Cancel);
        const ChoiceQuestion& asked = dialogs.choiceCalls.constFirst().question;
        QCOMPARE(asked.title, QStringLiteral("ファイルの復元"));
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("置き換える"), QStringLiteral("別の名前で復元"),
                                             QStringLiteral("キャンセル")}));
        QCOMPARE(asked.safeAnswer, 2);
        // Every answer has an access key of its own.
        QCOMPARE(asked.accessKeys.size(), asked.buttons.size());
        QCOMPARE(QSet<QChar>(asked.accessKeys.begin(), asked.accessKeys.end()).size(),
                 asked.accessKeys.size());
        QVERIFY2(asked.text.contains(QStringLiteral("「/home/u/旅行の記録2026.tar」はすでにあります。")),
                 qPrintable(asked.text));
        QVERIFY2(
            asked.text.contains(QStringLiteral(
                "今あるファイル\n  大きさ：300.0 MB（314,572,800 バイト）\n  更新日時：2026/12/01 09:30:05\n")),
            qPrintable(asked.text));
        QVERIFY2(
            asked.text.contains(QStringLiteral("復元するファイル\n  大きさ：300.0 MB（314,572,800 バイト）")),
            qPrintable(asked.text));
        QVERIFY(!asked.text.contains(QStringLiteral("解答が違っている")));

        // After a mismatch the warning is in this one question, first.
        dialogs.queueChoice(2);
        askReplace(dialogs, nullptr, kStanding, 314572800, true);
        QVERIFY2(
            dialogs.choiceCalls.constLast().question.text.startsWith(QStringLiteral(
                "復元した内容が「.tar」ファイルの形になっていません。解答が違っている可能性があります。\n")),
            qPrintable(dialogs.choiceCalls.constLast().question.text));
    }

    void theMismatchQuestionDefaultsToReviewingTheAnswers() {
        ScriptedDialogs dialogs;
        dialogs.queueChoice(0);
        QCOMPARE(askShapeMismatch(dialogs, nullptr, QStringLiteral("/d/旅行の記録2026.tar")),
                 MismatchAnswer::ReviewAnswers);
        dialogs.queueChoice(1);
        QCOMPARE(askShapeMismatch(dialogs, nullptr, QStringLiteral("/d/旅行の記録2026.tar")),
                 MismatchAnswer::RestoreAnyway);
        QCOMPARE(askShapeMismatch(dialogs, nullptr, QStringLiteral("/d/a.tar")),
                 MismatchAnswer::ReviewAnswers);
        const ChoiceQuestion& asked = dialogs.choiceCalls.constFirst().question;
        QCOMPARE(
            asked.text,
            QStringLiteral(
                "復元した内容が「.tar」ファイルの形になっていません。解答が違っている可能性があります。"));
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
        QTest::newRow("compressed tar") << "/d/backup.tar.gz"
                                        << "「.tar.gz」";
        QTest::newRow("dotted name") << "/d/report.v2.pdf"
                                     << "「.pdf」";
        QTest::newRow("text") << "/d.x/memo.TXT"
                              << "「.TXT」";
    }
    void theExtensionNamedIsTheOneThatKeepsTheType() {
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QVERIFY2(shapeMismatchText(target).contains(shown), qPrintable(shapeMismatchText(target)));
    }

    void whatStandsIsTheEntryItselfALinkIncluded() {
        QTemporaryDir folder;
        const std::filesystem::path file =
            folder.filePath(QStringLiteral("旅行の記録2026.tar")).toStdString();
        {
            QFile out(QString::fromStdString(file.string()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(5000, 'x'));
        }
        const QDateTime when(QDate(2025, 3, 4), QTime(5, 6, 7));
        {
            QFile touch(QString::fromStdString(file.string()));
            QVERIFY(touch.open(QIODevice::ReadWrite));
            QVERIFY(touch.setFileTime(when, QFileDevice::FileModificationTime));
        }
        const StandingFile standing = standingFileAt(file);
        QCOMPARE(standing.size, qint64(5000));
        QCOMPARE(standing.modified, when);
        QCOMPARE(standing.path, QString::fromStdU16String(file.u16string()));

        const std::filesystem::path link = file.parent_path() / "link.tar";
        std::filesystem::create_symlink("nowhere/else", link);
        QCOMPARE(standingFileAt(link).size, qint64(std::string("nowhere/else").size()));
        QVERIFY(!standingFileAt(file.parent_path() / "missing").modified.isValid());
    }

    void sizesAsFileManagersShowThem() {
        QCOMPARE(sizeText(0), QStringLiteral("0 バイト"));
        QCOMPARE(sizeText(1023), QStringLiteral("1,023 バイト"));
        QCOMPARE(sizeText(1536), QStringLiteral("1.5 KB（1,536 バイト）"));
    }
};

QTEST_MAIN(RestoreQuestionsTest)
#include "restore_questions_test.moc"
