// SPDX-License-Identifier: MIT
// What the progress dialog tells in each phase of a run: the figures while
// bytes go, the flush once they are all written, and after a stop request a
// bar that stays where it was.

#include "ui/run/run_progress_dialog.hpp"

#include <QAccessible>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace anshou;

class RunProgressDialogTest : public QObject {
    Q_OBJECT

private slots:
    void eachPhaseSaysWhatGoesOn() {
        QWidget window;
        RunProgressDialog dialog(&window, QStringLiteral("暗証化"),
                                 QStringLiteral("ファイルを暗証化しています。"), QStringLiteral("big.bin"),
                                 true);
        const std::uint64_t total = std::uint64_t{5} << 30;  // past 32 bits
        const QString totalText = QLocale().formattedDataSize(qint64(total));
        auto* bar = dialog.findChild<QProgressBar*>();
        QVERIFY(bar);
        // A screen reader names the bar after its run.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("暗証化の進み具合"));

        dialog.setProgress(total / 4, total, false, QStringLiteral("残り約 3 分"));
        QCOMPARE(dialog.labelText(), QStringLiteral("ファイルを暗証化しています。\n「big.bin」\n") +
                                         QLocale().formattedDataSize(qint64(total / 4)) +
                                         QStringLiteral(" / ") + totalText + QStringLiteral("　残り約 3 分"));
        QCOMPARE(bar->value(), bar->maximum() / 4);

        // All bytes written, the flush under way: no time left to tell.
        dialog.setProgress(total, total, true, QStringLiteral("残り約 1 秒"));
        QCOMPARE(dialog.labelText(), QStringLiteral("ディスクに書き込んでいます・・・\n「big.bin」\n") +
                                         totalText + QStringLiteral(" / ") + totalText);

        // A stop request: said, the button spent, the bar where it was even
        // when the run reports more.
        dialog.setProgress(total / 2, total, false, QString());
        QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
        dialog.setProgress(total, total, false, QString());
        QVERIFY(dialog.labelText().startsWith(QStringLiteral("キャンセルしています・・・\n「big.bin」")));
        QCOMPARE(bar->value(), bar->maximum() / 2);
        QVERIFY(!dialog.findChild<QPushButton*>()->isEnabled());
    }

    // The dialog grows with its text: four lines (the obliteration's) and the
    // bar and キャンセル below them, each whole inside the dialog.
    void theDialogGrowsWithItsText_data() {
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("obliteration, four lines") << false;
        QTest::newRow("encoding, with キャンセル") << true;
    }
    void theDialogGrowsWithItsText() {
        QFETCH(bool, cancellable);
        QWidget window;
        const QString text = cancellable ? QStringLiteral("ファイルを暗証化しています。")
                                         : QStringLiteral(
                                               "ファイルをゼロで上書きしています。\n上書きしたデータは"
                                               "元に戻せないため、途中で止めることはできません。");
        RunProgressDialog dialog(&window, QStringLiteral("題"), text, QStringLiteral("victim.bin"),
                                 cancellable);
        dialog.setProgress(1 << 20, 8 << 20, false, QStringLiteral("残り約 3 秒"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.labelText().count(u'\n'), cancellable ? 2 : 3);
        const QRect inside = dialog.rect();
        QVERIFY(dialog.height() >= dialog.sizeHint().height());
        auto* label = dialog.findChild<QLabel*>();
        QVERIFY(label);
        QVERIFY2(
            label->height() >= label->sizeHint().height(),
            qPrintable(QStringLiteral("label %1 < %2").arg(label->height()).arg(label->sizeHint().height())));
        // A margin above the text and a strip below the lowest control.
        QVERIFY(label->geometry().top() > 0);
        auto* bar = dialog.findChild<QProgressBar*>();
        QVERIFY(inside.contains(bar->geometry()));
        QWidget* lowest = dialog.findChild<QPushButton*>()
                              ? static_cast<QWidget*>(dialog.findChild<QPushButton*>())
                              : static_cast<QWidget*>(bar);
        QVERIFY2(
            lowest->geometry().bottom() < inside.bottom() - 2,
            qPrintable(QStringLiteral("%1 of %2").arg(lowest->geometry().bottom()).arg(inside.bottom())));
        QVERIFY(bar->geometry().top() >= label->geometry().bottom());
        if (auto* button = dialog.findChild<QPushButton*>()) {
            QVERIFY2(inside.contains(button->geometry()),
                     qPrintable(QStringLiteral("button bottom %1, dialog %2")
                                    .arg(button->geometry().bottom())
                                    .arg(inside.bottom())));
            QVERIFY(button->geometry().top() >= bar->geometry().bottom());
        }
    }
};

QTEST_MAIN(RunProgressDialogTest)
#include "run_progress_dialog_test.moc"
