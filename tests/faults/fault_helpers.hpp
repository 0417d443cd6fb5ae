// SPDX-License-Identifier: MIT
#pragma once
// Small helpers shared by the fault tests.

#include "tests/support/folder_contents.hpp"

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>

namespace anshou::testing {

// What the transform must give, worked out byte by byte.
inline std::string xorWith(std::string bytes, const std::string& key) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

// The names in a folder: shows what a run left behind.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Files of this process may not grow past the limit while this lives; a
// write past it fails with EFBIG instead of raising SIGXFSZ.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &normal_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = normal_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~WriteLimit() {
        ::setrlimit(RLIMIT_FSIZE, &normal_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit normal_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace anshou::testing
