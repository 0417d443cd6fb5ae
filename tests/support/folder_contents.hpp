// SPDX-License-Identifier: MIT
#pragma once
// Test data and whole-folder views shared by the file tests, without Qt.

#include "tests/support/scratch_dir.hpp"

#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace anshou::testing {

// The same bytes for the same seed, so a failure can be run again.
inline std::string randomBytes(std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(generator());
    return bytes;
}

// Every name in a folder with its bytes; a link shows as "-> where it
// points" and anything else that is not a regular file as "(other)", so a
// comparison of two views also sees a file swapped for a link.
inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (fs::is_symlink(entry.symlink_status()))
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(entry.symlink_status())) files[name] = slurp(entry.path());
        else files[name] = "(other)";
    }
    return files;
}

}  // namespace anshou::testing
