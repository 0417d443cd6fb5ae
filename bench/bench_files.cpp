// SPDX-License-Identifier: MIT
#include "bench/bench_files.hpp"

#include "core/disk/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace anshou::bench {

ScratchFolder::ScratchFolder(const std::filesystem::path& base) {
    // mkdtemp writes the chosen letters over the six X's in place, so the pattern has to be a
    // writable string, and it holds the real folder name afterwards.
    std::string pattern = (base / "anshou-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw FileError(FileOp::Create, pattern, errno);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload does not report a failed removal by throwing, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void makeRandomFile(const std::filesystem::path& path, std::int64_t size, std::uint64_t seed) {
    File file = File::open(path, File::Mode::CreateNew);
    std::vector<std::uint64_t> words(kBlockSize / sizeof(std::uint64_t));
    // Xorshift never leaves a state of zero, so the lowest bit is forced on. Seeds 6 and 7
    // therefore give the same bytes.
    std::uint64_t state = seed | 1;
    for (std::int64_t left = size; left > 0;) {
        for (auto& word : words) {  // xorshift64*
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 0x2545F4914F6CDD1Dull;
        }
        // The last block is cut to the bytes still owed; a size of zero skips the loop and leaves
        // an empty file.
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockSize));
        file.write({reinterpret_cast<const std::uint8_t*>(words.data()), count});
        left -= static_cast<std::int64_t>(count);
    }
    file.sync();
    file.close();
}

void copyToDisk(const std::filesystem::path& from, const std::filesystem::path& to) {
    removeIfPresent(to);
    File source = File::open(from, File::Mode::Read);
    File copy = File::open(to, File::Mode::CreateNew);
    std::vector<std::uint8_t> block(kBlockSize);
    for (std::size_t got; (got = source.read(block)) > 0;) copy.write({block.data(), got});
    copy.sync();
    copy.close();
    // Syncing the file does not cover its directory entry, so the folder is flushed as well.
    syncDirectory(parentDirectory(to));
}

void warmCache(const std::filesystem::path& path) {
    File file = File::open(path, File::Mode::Read);
    std::vector<std::uint8_t> block(kBlockSize);
    // A block that is not filled ends the loop; a file of exactly whole blocks takes one more
    // read, which returns 0.
    while (file.read(block) == block.size()) {
    }
}

void dropCache(const std::filesystem::path& path) {
    File file = File::open(path, File::Mode::Read);
    // Dirty pages are not dropped: they must reach the disk first.
    if (::fsync(file.descriptor()) != 0) throw FileError(FileOp::Sync, path, errno);
    // A length of 0 means up to the end of the file. posix_fadvise returns its error number and
    // leaves errno alone.
    if (const int error = ::posix_fadvise(file.descriptor(), 0, 0, POSIX_FADV_DONTNEED); error != 0)
        throw FileError(FileOp::Sync, path, error);
}

bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
    File fa = File::open(a, File::Mode::Read);
    File fb = File::open(b, File::Mode::Read);
    std::vector<std::uint8_t> ba(kBlockSize), bb(kBlockSize);
    for (;;) {
        const std::size_t na = fa.read(ba);
        const std::size_t nb = fb.read(bb);
        // The counts are compared first, so std::equal stays within the bytes both reads
        // delivered.
        if (na != nb || !std::equal(ba.data(), ba.data() + na, bb.data())) return false;
        if (na < ba.size()) return true;
    }
}

void removeIfPresent(const std::filesystem::path& path) {
    // A file that is already absent counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError(FileOp::Delete, path, errno);
}

long peakKiBOfThisProcess() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) throw FileError(FileOp::Open, "/proc/self/status", errno);
    // Stays 0 if no VmHWM line is found.
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

std::optional<std::int64_t> parseSize(std::string_view text) {
    const std::string owned(text);
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(owned.c_str(), &end);
    // Written as !(number > 0) so that NaN is refused along with zero and negatives.
    if (end == owned.c_str() || errno != 0 || !(number > 0)) return std::nullopt;
    // Points into owned, which must outlive it.
    const std::string_view unit(end);
    double scale = 1;
    if (unit == "K" || unit == "KiB") scale = 1024.0;
    else if (unit == "M" || unit == "MiB") scale = 1024.0 * 1024;
    else if (unit == "G" || unit == "GiB") scale = 1024.0 * 1024 * 1024;
    else if (!unit.empty()) return std::nullopt;
    const double bytes = std::round(number * scale);
    // The upper bound lies below 2^63, about 9.22e18, so the cast cannot overflow; it also stops
    // infinity. "1.5G" gives 1610612736, while "0.4" rounds to 0 and is refused.
    if (bytes < 1 || bytes > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

std::string formatSize(std::int64_t bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // 1536 becomes "1.50 KiB". TiB is the last unit, so larger values just grow: 2048 TiB prints
    // as "2048.00 TiB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.2f %s", value, units[unit]);
    return text;
}

}  // namespace anshou::bench
