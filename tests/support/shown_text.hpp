// SPDX-License-Identifier: MIT
#pragma once
// What a label or a tool tip shows, read as a screen reader reads it: a text
// that Qt takes for markup comes back without its tags.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QToolTip>

namespace anshou::testing {

inline QString shownText(QWidget* label) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(no accessible text)");
}

// Shows widget's tool tip and reads the label that draws it.
inline QString shownToolTip(QWidget* widget) {
    QToolTip::showText(widget->mapToGlobal(QPoint(1, 1)), widget->toolTip(), widget);
    QString shown = QStringLiteral("(no tool tip shown)");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible()) shown = shownText(top);
    }
    QToolTip::hideText();
    return shown;
}

// The tip's text without the line breaks that fit a long tip to the screen:
// where those fall depends on the length of the path, so on where the test's
// temp folder lies.
inline QString shownToolTipUnbroken(QWidget* widget) {
    return shownToolTip(widget).remove(QChar(0x2028)).remove(u'\n');
}

}  // namespace anshou::testing
