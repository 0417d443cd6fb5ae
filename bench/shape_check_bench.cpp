// SPDX-License-Identifier: MIT
// anshou_shape_check_bench [--rounds N] [--dir FOLDER]
//
// What the restoration's shape check costs per restoration: the time of
// CheckRestoredShape on real files of a few kinds (made by the measurement's
// sample script: a PNG, an office document, a zip, a text, an SQLite
// database), each once as it is and once grown to 4 GiB (the real start, the
// rest a hole), median of N rounds with the file's pages dropped from the
// cache before each round, and with them cached; and the one-time cost of
// the MIME database. The check reads its prefix and a few small pieces
// (a zip's end record), so the size of the file does not count.

#include "core/cipher/answer_key.hpp"
#include "core/cipher/transform.hpp"
#include "core/files/shape_check.hpp"
#include "ui/adapters/mime_type_oracle.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kHugeSize = 4ull << 30;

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

// The sample encoded with key into encoded, grown with a hole to size when
// that is larger.
bool writeEncoded(const fs::path& sample, const fs::path& encoded, const anshou::AnswerKey& key,
                  std::uint64_t size) {
    std::ifstream in(sample, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return false;
    anshou::transformBlock(bytes, key, 0);
    {
        std::ofstream out(encoded, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code error;
    if (size > bytes.size()) fs::resize_file(encoded, size, error);
    return !error;
}

double medianOf(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                     times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    fs::path dir = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    }
    const fs::path work = dir / ("anshou_shape_bench_" + std::to_string(::getpid()));
    const fs::path samples = work / "samples";
    fs::create_directories(samples);
    const std::string command =
        std::string("bash '") + ANSHOU_SHAPE_SAMPLES_SCRIPT + "' '" + samples.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the sample script failed: %s\n", command.c_str());
        fs::remove_all(work);
        return 1;
    }
    const anshou::AnswerKey key({0x8D, 0xB2, 0x93, 0xA1, '1', '9', '8', '5'});
    const anshou::AnswerKey wrongKey({0x8D, 0xBB, 0x93, 0x83, '1', '9', '8', '5'});
    // A full-width digit: the key one byte longer, so that no signature is
    // left and a database's name has its start doubted over the whole prefix.
    const anshou::AnswerKey longerKey({0x8D, 0xB2, 0x93, 0xA1, 0x82, 0x50, '9', '8', '5'});

    const auto first = Clock::now();
    const anshou::MimeTypeOracle oracle;
    anshou::CheckRestoredShape(samples / "letter.txt", samples / "letter.txt", key, oracle);
    std::printf("first oracle and first check (MIME database loaded): %.2f ms\n\n", msSince(first));

    std::printf("median of %d rounds; cold: the .qu1's pages dropped before each round\n", rounds);
    std::printf("%-14s %12s %10s %10s %10s %10s %12s\n", "kind", "size", "right/cold", "wrong/cold",
                "right/warm", "worst cold", "verdict");
    const char* verdicts[] = {"not checked", "fits", "mismatch"};
    struct Row {
        const char* name;
        const char* shown;
        const anshou::AnswerKey& wrong;
    };
    for (const Row& row :
         {Row{"photo.png", "photo.png", wrongKey}, Row{"letter.docx", "letter.docx", wrongKey},
          Row{"archive.zip", "archive.zip", wrongKey}, Row{"letter.txt", "letter.txt", wrongKey},
          Row{"people.db", "people.db", wrongKey}, Row{"people.db", "people.db+1", longerKey}}) {
        const char* name = row.name;
        const fs::path sample = samples / name;
        for (const std::uint64_t size : {std::uint64_t(0), kHugeSize}) {
            const fs::path encoded = work / (std::string(name) + ".qu1");
            if (!writeEncoded(sample, encoded, key, size)) {
                std::printf("%-14s (not made)\n", name);
                continue;
            }
            std::vector<double> rightCold, wrongCold, rightWarm;
            anshou::ShapeVerdict verdict{};
            for (int r = 0; r < rounds; ++r) {
                dropFromCache(encoded);
                auto start = Clock::now();
                verdict = anshou::CheckRestoredShape(encoded, sample, key, oracle).verdict;
                rightCold.push_back(msSince(start));
                dropFromCache(encoded);
                start = Clock::now();
                anshou::CheckRestoredShape(encoded, sample, row.wrong, oracle);
                wrongCold.push_back(msSince(start));
                start = Clock::now();
                anshou::CheckRestoredShape(encoded, sample, key, oracle);
                rightWarm.push_back(msSince(start));
            }
            const std::string shownSize = size ? "4 GiB" : std::to_string(fs::file_size(sample)) + " B";
            const double worst =
                std::max(*std::ranges::max_element(rightCold), *std::ranges::max_element(wrongCold));
            std::printf("%-14s %12s %10.3f %10.3f %10.3f %10.3f %12s\n", row.shown, shownSize.c_str(),
                        medianOf(rightCold), medianOf(wrongCold), medianOf(rightWarm), worst,
                        verdicts[static_cast<int>(verdict)]);
            fs::remove(encoded);
        }
    }
    fs::remove_all(work);
    return 0;
}
