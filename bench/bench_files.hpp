// SPDX-License-Identifier: MIT
#pragma once
// Files for the benchmark: a scratch folder, random inputs, cache warming.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace anshou::bench {

// A new folder under base, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& base);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes size pseudo-random bytes, block by block, and flushes them, so that
// no write-back of the input runs during the timed runs.
void makeRandomFile(const std::filesystem::path& path, std::int64_t size, std::uint64_t seed);
// Replaces to with a copy of from that has reached the disk, as a file
// kept for a while would have.
void copyToDisk(const std::filesystem::path& from, const std::filesystem::path& to);
// Reads the whole file so that the next run finds it in the page cache.
void warmCache(const std::filesystem::path& path);
// Flushes the file and drops its pages from the cache, so that the next run
// reads it from the disk.
void dropCache(const std::filesystem::path& path);
bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b);
void removeIfPresent(const std::filesystem::path& path);
// This process's peak resident memory (VmHWM) in KiB. Not ru_maxrss of a
// child: that also counts the peak of the parent it was started from.
long peakKiBOfThisProcess();

// "1073741824", "64M", "1G", "1.5G" (binary units); nothing when malformed.
std::optional<std::int64_t> parseSize(std::string_view text);
std::string formatSize(std::int64_t bytes);

}  // namespace anshou::bench
