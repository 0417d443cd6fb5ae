// SPDX-License-Identifier: MIT
#pragma once
// One scratch folder per fuzzing process (in /dev/shm when it is there, so
// the files stay in memory, or under $ANSHOU_FUZZ_SCRATCH), removed when the
// process ends.

#include <cstdint>
#include <filesystem>
#include <span>

namespace anshou::fuzz {

const std::filesystem::path& scratchDir();

// Replaces the file at path with exactly these bytes.
void writeScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace anshou::fuzz
