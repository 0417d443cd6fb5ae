// SPDX-License-Identifier: MIT
#pragma once
// One line about the machine, so that a table of figures says where it
// came from.

#include <filesystem>
#include <string>

namespace anshou::bench {

// Processors, CPU model, memory, and the file system that holds folder.
std::string describeMachine(const std::filesystem::path& folder);

}  // namespace anshou::bench
