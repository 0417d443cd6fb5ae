// SPDX-License-Identifier: MIT
#pragma once
// Tool tips that hold a path. Qt wraps a tip it takes for markup to a narrow
// column, which puts a long path on many short lines; these tips break the
// text themselves, only where a line is full, and tell screen readers the
// text without markup.

#include <QFontMetrics>
#include <QString>
#include <QStringList>

class QWidget;

namespace anshou {

// text in lines no wider than width: a full line ends after its last "/" when
// that keeps at least half the line, else at the character that does not fit.
QStringList breakToWidth(const QString& text, const QFontMetrics& metrics, int width);

// Sets widget's tool tip to text, shown as it is (never read as markup) and
// broken where it fits; a screen reader gets text whole as the description.
void setPlainToolTip(QWidget* widget, const QString& text);

}  // namespace anshou
