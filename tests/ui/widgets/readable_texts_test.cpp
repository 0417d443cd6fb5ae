// SPDX-License-Identifier: MIT
// Texts of our own as a user reads them: tool tips that hold a path, the
// punctuation of messages, and the list heights that keep borders whole.

#include "ui/adapters/file_error_text.hpp"
#include "ui/widgets/path_tool_tip.hpp"
#include "tests/support/shown_text.hpp"
#include "ui/layout/twips.hpp"

#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <cerrno>
#include <cstring>

using namespace anshou;

class ReadableTextsTest : public QObject {
    Q_OBJECT

private slots:
    void aLineBreaksAfterItsLastSlashOrWhereItIsFull() {
        const QFontMetrics metrics(QToolTip::font());
        const int width = metrics.horizontalAdvance(QStringLiteral("/aaaa/bbbb/cccc"));
        const QString path = QStringLiteral("/aaaa/bbbb/cccc/dddd/eeee/ffff/名前.txt");
        const QStringList lines = breakToWidth(path, metrics, width);
        QCOMPARE(lines.join(QString()), path);
        QVERIFY(lines.size() >= 3);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY(metrics.horizontalAdvance(lines[i]) <= width);
            if (i + 1 == lines.size()) break;
            // Each line ends a folder name, and the next folder would not have fitted.
            QVERIFY(lines[i].endsWith(u'/'));
            const QString nextFolder = lines[i + 1].section(u'/', 0, 0) + u'/';
            QVERIFY2(metrics.horizontalAdvance(lines[i] + nextFolder) > width, qPrintable(lines.join(u'|')));
        }
        // A name longer than a line breaks where the line is full, never
        // inside a character of two code units.
        const QString longName = QStringLiteral("/x/") + QString(40, u'あ') +
                                 QString::fromUtf16(u"\U0001F600") + QString(40, u'い');
        const QStringList broken = breakToWidth(longName, metrics, width);
        QCOMPARE(broken.join(QString()), longName);
        for (const QString& line : broken) {
            QVERIFY(metrics.horizontalAdvance(line) <= width);
            QVERIFY(!line.back().isHighSurrogate());
        }
        QCOMPARE(breakToWidth(QStringLiteral("one\ntwo"), metrics, width), (QStringList{"one", "two"}));
    }

    // Qt word-wraps a tip it takes for markup to a narrow column; a deep
    // path then took a line per folder.
    void aPathInATipFillsItsLinesAndReadsAsPlainText() {
        QLabel label;
        label.show();
        QString path;
        for (int i = 0; i < 14; ++i) path += QStringLiteral("/folder%1").arg(i);
        path += QStringLiteral("/<b>name</b>.txt");
        setPlainToolTip(&label, QStringLiteral("問題ファイル：") + path);
        QToolTip::showText(label.mapToGlobal(QPoint(1, 1)), label.toolTip(), &label);
        QLabel* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        QVERIFY(tip);
        const int lines = tip->sizeHint().height() / tip->fontMetrics().lineSpacing();
        QVERIFY2(lines <= 3, qPrintable(QString::number(lines)));
        QString shown = testing::shownText(tip);
        QCOMPARE(shown.remove(QChar(0x2028)).remove(u'\n'), QStringLiteral("問題ファイル：") + path);
        QToolTip::hideText();
        QCOMPARE(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Description),
                 QStringLiteral("問題ファイル：") + path);
    }

    void messagesUseFullWidthPunctuation() {
        const QString text = fileErrorText(FileError(FileOp::Rename, "/tmp/a.qu1", EEXIST));
        QVERIFY2(
            text.contains(QStringLiteral(
                "\n理由：処理の間に、この名前が別のもの（別のファイル、リンク、フォルダー）に変わりました")),
            qPrintable(text));
        QVERIFY(
            fileErrorText(FileError(FileOp::Open, "/tmp/a", ENOENT)).contains(QStringLiteral("\n理由：")));
    }

    // One reason per message: the tool's own words where it has them, the
    // system's (with the error's number) only where it has none.
    void aFailureGivesItsReasonOnce_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("ファイルまたはフォルダーが見つかりません");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("ファイルではなくフォルダーです");
        QTest::newRow("EFBIG") << EFBIG << QStringLiteral("ファイルが大きすぎます");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("ディスクの空き容量が足りません");
        QTest::newRow("EXDEV, no words of our own")
            << EXDEV
            << QString::fromLocal8Bit(std::strerror(EXDEV)) + QStringLiteral("（エラー番号 ") +
                   QString::number(EXDEV) + QStringLiteral("）");
    }
    void aFailureGivesItsReasonOnce() {
        QFETCH(int, code);
        QFETCH(QString, reason);
        QCOMPARE(systemReasonText(code), reason);
        const QString message = fileErrorText(FileError(FileOp::Open, "/home/u/a.txt", code));
        QCOMPARE(message.count(reason), 1);
        QVERIFY2(message.contains(QStringLiteral("a.txt")), qPrintable(message));
    }

    void listHeightsKeepTheBottomBorderOnScreenPixels_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("kept");
        QTest::newRow("whole scale") << 88 << 172 << 1.0 << 172;
        QTest::newRow("scale 2") << 88 << 172 << 2.0 << 172;
        QTest::newRow("1.5, even edge") << 88 << 172 << 1.5 << 171;
        QTest::newRow("1.5, odd top") << 89 << 172 << 1.5 << 172;
        QTest::newRow("1.25") << 72 << 76 << 1.25 << 77;
    }
    void listHeightsKeepTheBottomBorderOnScreenPixels() {
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(qreal, scale);
        QFETCH(int, kept);
        QCOMPARE(heightKeepingBottomBorder(top, height, scale), kept);
    }
};

QTEST_MAIN(ReadableTextsTest)
#include "readable_texts_test.moc"
