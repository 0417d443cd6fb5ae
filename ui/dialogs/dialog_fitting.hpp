// SPDX-License-Identifier: MIT
#pragma once
// Sizes for Qt's file dialog and message box that show their texts whole.

class QFileDialog;
class QMessageBox;

namespace anshou {

// Widens the columns of the detail view so that a size, a type and a date
// show in full, and sizes the dialog to hold them, within the screen.
void fitFileDialog(QFileDialog& dialog);

// Makes the box wide enough that the window manager can draw its title
// beside the title bar's buttons without cutting it.
void keepTitleWhole(QMessageBox& box);

}  // namespace anshou
