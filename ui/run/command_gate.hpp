// SPDX-License-Identifier: MIT
#pragma once
// One command at a time in the whole program. Every route into a command
// (a button, a key, a drop, an accessibility action, the start-up argument,
// a queued call) goes through runCommand, which does nothing while another
// command is under way: while its run goes, or while one of its question or
// message boxes is up. A run holds a CommandHold of its own until its
// continuation has returned, so the command lasts across the run.

#include <functional>

class QAbstractButton;
class QWidget;

namespace anshou {

bool commandUnderWay();

// Runs command now unless another is under way; then it is dropped.
void runCommand(const std::function<void()>& command);

// Whether window takes input now: enabled, and not blocked by a modal window.
bool takesInput(const QWidget* window);

// Makes the button's click run command through the gate, and only while the
// button's window takes input when the click lands: an accessibility press is
// an animated click that lands 100 ms later, by when another command may have
// disabled the window or opened a modal window over it.
void connectCommand(QAbstractButton* button, std::function<void()> command);

class CommandHold {
public:
    CommandHold();
    ~CommandHold();
    CommandHold(const CommandHold&) = delete;
    CommandHold& operator=(const CommandHold&) = delete;
};

}  // namespace anshou
