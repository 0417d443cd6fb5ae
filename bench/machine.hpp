// SPDX-License-Identifier: MIT
#pragma once
// One line about the machine, so that a table of figures says where it
// came from.

#include <filesystem>
#include <string>

namespace anshou::bench {

// Processors, CPU model, memory, and the file system that holds folder.
std::string describeMachine(const std::filesystem::path& folder);
// The load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them:
// how much else the machine was doing while the figures were taken.
std::string loadAverage();

}  // namespace anshou::bench
