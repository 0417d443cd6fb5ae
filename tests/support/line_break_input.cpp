// SPDX-License-Identifier: MIT
#include "tests/support/line_break_input.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace anshou::testing {

// Sends text to a line edit by one of four routes and checks what the box makes of the line breaks
// in it. A data function calls addLineBreakRows, then the test function calls checkLineBreakRow,
// which resets the box and passes the row's route and text to enterText. The columns are fetched
// by name, so names and types in the two functions have to agree. A route that enterText does not
// know ends the whole program through qFatal, so a misspelt row cannot pass unnoticed.
void enterText(QLineEdit* box, const QString& route, const QString& text) {
    if (route == QLatin1String("paste")) {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        QTest::keySequence(box, QKeySequence::Paste);
    } else if (route == QLatin1String("drop")) {
        QMimeData data;
        data.setText(text);
        // Past the last character: the drop lands at the end of the text.
        const QPointF end(box->width() - 2, box->height() / 2.0);
        // The application hands a drop to the widget that accepted the drag's entry.
        QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent handles the event before it returns, so the events and the mime data they
        // point to can live on the stack.
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
    } else if (route == QLatin1String("input method")) {
        box->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
    } else if (route == QLatin1String("setText")) {
        box->setText(text);
    } else {
        qFatal("unknown route %s", qPrintable(route));
    }
}

void addLineBreakRows() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("cursor");  // in "ab" before the text arrives
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    // A paste keeps what comes before the first line break, wherever the cursor is.
    QTest::newRow("paste, CR LF") << "paste" << 2 << "x\r\ny"
                                  << "abx" << 3;
    QTest::newRow("paste, lone LF") << "paste" << 2 << "x\ny\nz"
                                    << "abx" << 3;
    QTest::newRow("paste, lone CR") << "paste" << 2 << "xy\rz"
                                    << "abxy" << 4;
    // Nothing stands before the break, so nothing goes in and the cursor stays at 2.
    QTest::newRow("paste, a break first") << "paste" << 2 << "\r\nx"
                                          << "ab" << 2;
    // The x goes in between a and b, and the cursor moves from 1 to 2.
    QTest::newRow("paste, between two characters") << "paste" << 1 << "x\r\ny"
                                                   << "axb" << 2;
    QTest::newRow("paste, at the start") << "paste" << 0 << "xy\nz"
                                         << "xyab" << 2;
    QTest::newRow("paste, no break") << "paste" << 1 << "xy"
                                     << "axyb" << 3;
    // The cursor starts at 0, but the drop's position decides: x lands behind "ab", which leaves
    // the cursor at 2 + 1 = 3.
    QTest::newRow("drop") << "drop" << 0 << "x\r\ny"
                          << "abx" << 3;
    QTest::newRow("input method") << "input method" << 1 << "x\ny"
                                  << "axb" << 2;
    // setText replaces "ab" as a whole, so the starting cursor plays no part and ends behind the
    // x.
    QTest::newRow("setText") << "setText" << 0 << "x\r\ny"
                             << "x" << 1;
    QTest::newRow("setText, a break first") << "setText" << 0 << "\nx"
                                            << "" << 0;
}

void checkLineBreakRow(QLineEdit* box) {
    QFETCH(QString, route);
    QFETCH(int, cursor);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    box->setText(QStringLiteral("ab"));
    box->setCursorPosition(cursor);
    // The spy starts after the reset, so the announcement of "ab" is not among the changes.
    QSignalSpy changes(box, &QLineEdit::textChanged);
    enterText(box, route, text);
    QCOMPARE(box->text(), expected);
    QCOMPARE(box->cursorPosition(), expectedCursor);
    for (const auto& change : changes) {
        const QString announced = change.at(0).toString();
        QVERIFY2(!announced.contains(u'\r') && !announced.contains(u'\n'), qPrintable(announced));
    }
}

}  // namespace anshou::testing
