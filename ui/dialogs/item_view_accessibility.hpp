// SPDX-License-Identifier: MIT
#pragma once
// The accessibility Qt gives the rows of item views, kept sound. Qt keeps an
// interface for every row a screen reader has asked about, each holding a
// persistent index into the view's model.
//
// A tree's rows (the file dialog's detail view) are made from the tree's
// own list of shown rows, which Qt brings up to date only after a pause once
// the model has changed; a question in between (files come and go in the
// shown folder) makes a persistent index whose row number is wrong. Such
// indexes were followed by a persistent index that reached into freed memory
// when it ended (by all signs the model had filed two under one key and
// dropped both when one ended): a crash when the dialog closed or, with the
// rows kept, at exit. Those rows are also made
// anew on every question and kept until the application object ends, long
// after their dialog and its model.

class QWidget;

namespace anshou {

// The trees in window lay out their shown rows as soon as their model
// changes, while a screen reader is listening.
void keepTreeRowsCurrent(QWidget& window);

// The row interfaces of the item views in window (itself included), and the
// views' own interfaces with the rows they hold.
void releaseItemViewAccessibility(QWidget& window);

}  // namespace anshou
