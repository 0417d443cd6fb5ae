// SPDX-License-Identifier: MIT
#pragma once
// Enter (Return or the keypad's Enter) on a focused push button presses it,
// as Space does, the way buttons behave on the systems the question files
// come from. One filter on the whole application, so every window and dialog
// behaves alike. Only key presses that reach a button are taken: Enter in a
// text box does what the box does with it, and an input method's commit
// arrives as its own event, never as a key press on a button.

class QApplication;

namespace anshou {

void installEnterPressesButtons(QApplication& app);

}  // namespace anshou
