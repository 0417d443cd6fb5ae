// SPDX-License-Identifier: MIT
// anshou_shape_check_bench [--rounds N] [--dir FOLDER]
//
// What the restoration's shape check costs: the time of CheckRestoredShape
// on a 256 MiB encoded file for a signature name (.tar, .docx), a text name
// (.txt) and a name that tells nothing (.bin), median of N rounds, once with
// the file in the page cache and once with its pages dropped before each
// round; and the one-time cost of the MIME database (the first oracle and
// its first look-up). The check reads only its first block, so the size of
// the file does not count.

#include "core/cipher/answer_key.hpp"
#include "ui/adapters/mime_type_oracle.hpp"
#include "core/files/shape_check.hpp"
#include "core/cipher/transform.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void dropFromCache(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// 256 MiB of text, with a tar header's magic when asked, encoded with key.
void writeEncoded(const fs::path& path, const anshou::AnswerKey& key, bool tarMagic) {
    std::vector<std::uint8_t> block(1 << 20);
    std::ofstream out(path, std::ios::binary);
    std::size_t phase = 0;
    for (int i = 0; i < 256; ++i) {
        for (std::size_t b = 0; b < block.size(); ++b)
            block[b] = static_cast<std::uint8_t>("旅行の記録\n"[b % 16]);
        if (i == 0 && tarMagic)
            std::memcpy(block.data() + 257,
                        "ustar\0"
                        "00",
                        8);
        phase = anshou::transformBlock(block, key, phase);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200;
    fs::path dir = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    }
    const anshou::AnswerKey key({0x8D, 0xB2, 0x93, 0xA1, '1', '9', '8', '5'});
    const std::string stem = "anshou_shape_bench_" + std::to_string(::getpid());
    const fs::path tar = dir / (stem + ".tar.qu1");
    const fs::path text = dir / (stem + ".txt.qu1");
    writeEncoded(tar, key, true);
    writeEncoded(text, key, false);

    const auto first = Clock::now();
    const anshou::MimeTypeOracle oracle;
    anshou::CheckRestoredShape(tar, dir / "a.tar", key, oracle);
    std::printf("first oracle and first check (MIME database loaded): %.2f ms\n", msSince(first));

    std::printf("%-10s %16s %16s\n", "name", "cached (ms)", "from disk (ms)");
    // The text name reads a whole block of text: its rules run to the end.
    for (const char* name : {"a.tar", "a.docx", "a.txt", "a.bin"}) {
        const fs::path& encoded = std::strcmp(name, "a.txt") == 0 ? text : tar;
        double medians[2];
        for (int cold = 0; cold < 2; ++cold) {
            std::vector<double> times;
            for (int r = 0; r < rounds; ++r) {
                if (cold) dropFromCache(encoded);
                const auto start = Clock::now();
                anshou::CheckRestoredShape(encoded, dir / name, key, oracle);
                times.push_back(msSince(start));
            }
            std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
            medians[cold] = times[static_cast<std::size_t>(rounds / 2)];
        }
        std::printf("%-10s %16.3f %16.3f\n", name, medians[0], medians[1]);
    }
    fs::remove(tar);
    fs::remove(text);
    return 0;
}
