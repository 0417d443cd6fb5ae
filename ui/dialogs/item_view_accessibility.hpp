// SPDX-License-Identifier: MIT
#pragma once
// Ends the accessibility Qt keeps for the rows of item views while the views
// and their models still exist. Qt keeps an interface for every row a screen
// reader has asked about, each holding a persistent index into the view's
// model. A list's rows end with the list's own interface; a tree's rows (the
// file dialog's detail view) are made anew on every question and end only
// with the application object, long after their dialog and its model: the
// crash at exit after a screen reader had walked a file dialog.

class QWidget;

namespace anshou {

// The row interfaces of the item views in window (itself included), and the
// views' own interfaces with the rows they hold.
void releaseItemViewAccessibility(QWidget& window);

}  // namespace anshou
