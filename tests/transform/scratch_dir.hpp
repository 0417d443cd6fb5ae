#pragma once
// A scratch folder per test and whole-file helpers, without Qt.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace anshou::testing {

using Bytes = std::vector<std::uint8_t>;

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

Bytes readAll(const std::filesystem::path& path);
void writeAll(const std::filesystem::path& path, const Bytes& bytes);
// Reproducible bytes that do not repeat with any short period.
Bytes noise(std::size_t length, std::uint64_t seed);
// What the transform must give, one byte at a time.
Bytes referenceTransform(const Bytes& source, const Bytes& key);

}  // namespace anshou::testing
