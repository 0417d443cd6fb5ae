// SPDX-License-Identifier: MIT
#pragma once
// A list whose lines wrap at its width: a line longer than the list shows
// over as many lines as it needs (a sentence to a line where it has several),
// with its words as they are, instead of a horizontal scroll bar that would
// cover the last line.

class QListWidget;

namespace anshou {

void wrapLinesToWidth(QListWidget* list);

}  // namespace anshou
