// SPDX-License-Identifier: MIT
#pragma once
// Every way text reaches a one-line box (the paste shortcut, a drop, an input
// method commit, setText), as one table that each window's test runs on its
// own boxes.

#include <QString>

class QLineEdit;

namespace anshou::testing {

// Puts text into box the way route names: "paste" (the clipboard and the
// paste shortcut), "drop" (text mime data dropped at the end), "input method"
// (a commit string) or "setText".
void enterText(QLineEdit* box, const QString& route, const QString& text);

// Adds the columns and rows of the line-break table to the current test's
// data function.
void addLineBreakRows();

// Runs the current row on box: the box starts as "ab" with the cursor where
// the row says, then the row's text arrives by its route. Compares the text,
// the cursor and every text the box announced on the way.
void checkLineBreakRow(QLineEdit* box);

}  // namespace anshou::testing
