// SPDX-License-Identifier: MIT
// What the progress dialog tells in each phase of a run: the figures while
// bytes go, the flush once they are all written, and after a stop request a
// bar that stays where it was.

#include "ui/run/run_progress_dialog.hpp"

#include <QAccessible>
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
};

QTEST_MAIN(RunProgressDialogTest)
#include "run_progress_dialog_test.moc"
