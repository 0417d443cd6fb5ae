// SPDX-License-Identifier: MIT
#include "fuzz/scratch_file.hpp"

#include "fuzz/fuzz_check.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace anshou::fuzz {

namespace {

// Gives the process one scratch folder and writes files whole. The first call of scratchDir builds
// a function-local static, which makes the folder; later calls return the same path, and its
// destructor removes the tree at normal exit.
std::filesystem::path makeScratchDir() {
    // scripts/fuzz.sh names a folder it removes afterwards, even after a crash.
    const char* base = std::getenv("ANSHOU_FUZZ_SCRATCH");
    if (base == nullptr) base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/anshou-fuzz-XXXXXX";
    // mkdtemp replaces the X characters inside pattern itself, so the string returned below is the
    // real folder's name.
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    return pattern;
}

struct ScratchDir {
    std::filesystem::path path = makeScratchDir();
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::filesystem::path& scratchDir() {
    static const ScratchDir dir;
    return dir.path;
}

void writeScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in good().
    out.close();
    FUZZ_CHECK(out.good());
}

}  // namespace anshou::fuzz
