// SPDX-License-Identifier: MIT
#include "ui/run/command_gate.hpp"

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

CommandHold::CommandHold() { ++holds; }

CommandHold::~CommandHold() { --holds; }

}  // namespace anshou
