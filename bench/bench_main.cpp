// anshou_bench [SIZE] [--rounds N] [--dir FOLDER]
//
// Times our file transform in both directions (a file to its .qu1, and the
// .qu1 back) next to `cp` of the same file, on a file of SIZE random bytes
// (default 1 GiB) that sits in the page cache, and shows the peak memory of
// a process that runs only the transform, at 64 MiB and at SIZE.

#include "bench_files.hpp"
#include "bench_table.hpp"
#include "transform.hpp"

#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

using anshou::AnswerKey;
using anshou::File;
namespace bench = anshou::bench;
namespace fs = std::filesystem;

// The code page 932 bytes of two joined answers: 13 bytes, so block
// boundaries fall at every key position.
AnswerKey benchKey() {
    return AnswerKey({0x82, 0xbd, 0x82, 0xc8, 0x82, 0xa9, '1', '9', '8', '5', 0x96, 0xec, '!'});
}

// What the tool does for one file: a fresh destination, the transform, close.
void transformPath(const fs::path& from, const fs::path& to) {
    File source = File::open(from, File::Mode::Read);
    File destination = anshou::RecreateEmpty(to);
    anshou::TransformFile(source, destination, benchKey());
    destination.close();
}

struct Options {
    std::int64_t size = std::int64_t{1} << 30;
    int rounds = 11;
    fs::path folder = fs::temp_directory_path();
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 1) return false;
        } else if (arg == "--dir" && i + 1 < argc) {
            options.folder = argv[++i];
        } else if (auto size = bench::parseSize(arg)) {
            options.size = *size;
        } else {
            return false;
        }
    }
    return true;
}

long peakKiBOfTransform(const fs::path& from, const fs::path& to) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    return bench::runProgram({self, "--transform-only", from.string(), to.string()}).peakKiB;
}

int run(const Options& options) {
    bench::ScratchFolder scratch(options.folder);
    // Short relative names keep the table's command lines readable.
    fs::current_path(scratch.path());
    const fs::path source = "source.bin", encoded = "source.bin.qu1", restored = "restored.bin",
                   copy = "copy.bin", restoreInput = "input.qu1";

    std::cout << "making " << bench::formatSize(options.size) << " of random bytes in " << scratch.path().string()
              << " ..." << std::endl;
    bench::makeRandomFile(source, options.size, 20240601);
    // The restore row reads its own .qu1, so each row may delete its outputs freely.
    transformPath(source, restoreInput);

    const std::vector<bench::Row> rows = {
        {"transform: file to .qu1", [&] { transformPath(source, encoded); }, {"cp", source, copy},
         [&] {
             bench::removeIfPresent(encoded);
             bench::removeIfPresent(copy);
             bench::warmCache(source);
         }},
        {"transform: .qu1 back", [&] { transformPath(restoreInput, restored); }, {"cp", restoreInput, copy},
         [&] {
             bench::removeIfPresent(restored);
             bench::removeIfPresent(copy);
             bench::warmCache(restoreInput);
         }},
    };
    const auto results = bench::runRows(rows, options.rounds);
    std::cout << '\n';
    bench::printTable(std::cout, results, options.rounds);

    transformPath(restoreInput, restored);
    const bool restoredOk = bench::sameContents(source, restored);
    std::cout << "\nrestored file equals the source: " << (restoredOk ? "yes" : "NO") << '\n';
    for (const auto& done : {copy, restored, restoreInput}) bench::removeIfPresent(done);

    const std::int64_t smallSize = std::int64_t{64} << 20;
    const fs::path small = "small.bin";
    bench::makeRandomFile(small, smallSize, 7);
    const long smallPeak = peakKiBOfTransform(small, "small.bin.qu1");
    const long fullPeak = peakKiBOfTransform(source, encoded);
    std::cout << "\npeak memory (ru_maxrss) of a process that runs only the transform:\n"
              << "  " << bench::formatSize(smallSize) << " file: " << bench::formatSize(smallPeak * 1024) << '\n'
              << "  " << bench::formatSize(options.size) << " file: " << bench::formatSize(fullPeak * 1024) << '\n';
    return restoredOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::strcmp(argv[1], "--transform-only") == 0) {
            transformPath(argv[2], argv[3]);
            return 0;
        }
        Options options;
        if (!parseOptions(argc, argv, options)) {
            std::cerr << "usage: anshou_bench [SIZE, e.g. 1G or 64M] [--rounds N] [--dir FOLDER]\n";
            return 2;
        }
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "anshou_bench: " << e.what() << '\n';
        return 1;
    }
}
