// SPDX-License-Identifier: MIT
#pragma once
// A path whose look (stat, lstat) hangs, as on a device that stops
// answering. The program's own stat and lstat stand in front of the C
// library's (linked into the test program: every caller, the C++ library's
// std::filesystem included, goes through them). Other paths pass.

#include <filesystem>
#include <thread>

namespace anshou::testing {

class StalledLook {
public:
    // From now on a look at path waits until release() (or the end of this
    // object), at most 10 s each.
    explicit StalledLook(const std::filesystem::path& path);
    ~StalledLook();
    StalledLook(const StalledLook&) = delete;
    StalledLook& operator=(const StalledLook&) = delete;

    bool lookWaiting() const;
    // The thread of the last look at the path (its id; a default id if none).
    std::thread::id lookedFrom() const;
    void release();
};

}  // namespace anshou::testing
