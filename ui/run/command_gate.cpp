// SPDX-License-Identifier: MIT
#include "ui/run/command_gate.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace anshou {

namespace {

// Only the user-interface thread starts commands.
int holds = 0;

}  // namespace

bool commandUnderWay() { return holds > 0; }

void runCommand(const std::function<void()>& command) {
    if (commandUnderWay() || !command) return;
    const CommandHold hold;
    command();
}

bool takesInput(const QWidget* window) {
    if (!window || !window->isEnabled()) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    // A modal window does not block itself or the widgets inside it.
    return !modal || modal == window->window() || modal->isAncestorOf(window);
}

void connectCommand(QAbstractButton* button, std::function<void()> command) {
    QObject::connect(button, &QAbstractButton::clicked, button, [button, command = std::move(command)] {
        if (takesInput(button)) runCommand(command);
    });
}

// A count, not a flag: a command that starts a run takes holds from 1 to 2, its return leaves 1,
// and the gate opens when the run drops the last.
CommandHold::CommandHold() { ++holds; }

CommandHold::~CommandHold() { --holds; }

}  // namespace anshou
