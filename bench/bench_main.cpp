// SPDX-License-Identifier: MIT
// anshou_bench [SIZE] [--rounds N] [--dir FOLDER] [--big SIZE|0] [--big-rounds N]
//
// One table of the tool's file work next to the standard tools, on a file of
// SIZE random bytes (default 1 GiB): the encoding run (question file and
// .qu1, written beside, flushed, renamed, folder flushed) and the restoration
// run (the same for the restored file) against cp followed by sync of the
// copy, the same work of reaching the disk; the transform against itself
// without the progress reporter and stop request that the windows hand every
// run; CompareFiles on two identical files against cmp, from the page cache
// and from the disk (the files' pages dropped before each run); and ObliterateFile
// against dd (zeros, fsync) followed by rm and against shred, and on a
// sparse file (1 MiB of data at each end) against shred. Inputs sit in the page cache, warmed again before every
// run; each obliteration gets a fresh copy that has reached the disk. Both
// sides run as processes of their own, so both times include a process
// start. Our processes report their peak memory, at 64 MiB and at SIZE.
// A second table times the encoding on a larger file (--big, 4 GiB unless
// told), where memory and the writeback's pace show most. The load average
// is printed before and after: figures from a busy machine say little.

#include "bench/bench_files.hpp"
#include "bench/bench_table.hpp"
#include "core/files/compare_files.hpp"
#include "core/files/encode_run.hpp"
#include "bench/machine.hpp"
#include "core/files/obliterate.hpp"
#include "core/files/restore_run.hpp"
#include "core/cipher/transform.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <stop_token>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

using anshou::AnswerKey;
using anshou::File;
namespace bench = anshou::bench;
namespace fs = std::filesystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kSmallSize = 64 * kMiB;

// The code page 932 bytes of two joined answers: 13 bytes, so block
// boundaries fall at every key position.
AnswerKey benchKey() {
    return AnswerKey({0x82, 0xbd, 0x82, 0xc8, 0x82, 0xa9, '1', '9', '8', '5', 0x96, 0xec, '!'});
}

// What the windows hand a run: a stop request that is never made, and a
// reporter that stores the bytes done where the window's timer reads them.
class WindowLikeControl {
public:
    WindowLikeControl()
        : control_(stop_.get_token(), [this](std::uint64_t done, std::uint64_t total) {
              done_.store(done, std::memory_order_relaxed);
              total_.store(total, std::memory_order_relaxed);
          }) {}
    const anshou::RunControl& control() const { return control_; }

private:
    std::stop_source stop_;
    std::atomic<std::uint64_t> done_{0}, total_{0};
    anshou::RunControl control_;
};

// A plain transform into a new file: the inputs, and the reporter row.
void transformPath(const fs::path& from, const fs::path& to,
                   const anshou::RunControl& control = anshou::noRunControl()) {
    File source = File::open(from, File::Mode::Read);
    fs::remove(to);
    File destination = File::open(to, File::Mode::CreateNew);
    anshou::TransformFile(source, destination, benchKey(), control);
    destination.close();
}

// The runs as the windows make them, flushes included.
void encodeRun(const fs::path& chosen, const anshou::RunControl& control) {
    anshou::EncodeFile(chosen, {{u"q1", u"a"}, {u"q2", u"b"}}, benchKey(), control);
}
void restoreRun(const fs::path& questionFile, const anshou::RunControl& control) {
    anshou::RestoreFile(anshou::ResolveRestorePaths(questionFile), benchKey(), control);
}

// The child side of a row: one operation, then its peak memory on stdout.
int runOnly(int argc, char** argv) {
    const std::string what = argv[2];
    const WindowLikeControl watched;
    if (what == "encode" && argc == 4) {
        encodeRun(argv[3], watched.control());
    } else if (what == "restore" && argc == 4) {
        restoreRun(argv[3], watched.control());
    } else if (what == "transform" && argc == 5) {
        transformPath(argv[3], argv[4], watched.control());
    } else if (what == "transform-unwatched" && argc == 5) {
        transformPath(argv[3], argv[4]);
    } else if (what == "compare" && argc == 5) {
        // Identical files give the no-data line alone.
        if (anshou::CompareFiles(argv[3], argv[4], watched.control()).size() != 1) {
            std::cerr << "anshou_bench: " << argv[3] << " and " << argv[4] << " differ\n";
            return 3;
        }
    } else if (what == "obliterate" && argc == 4) {
        anshou::ObliterateFile(argv[3], nullptr, watched.control());
    } else {
        return 2;
    }
    std::printf("%ld\n", bench::peakKiBOfThisProcess());
    return 0;
}

// The inputs and outputs of all rows, in one folder.
struct Files {
    fs::path source, twin, encoded, questions, encodedInput, restored, restoredQuestions, copy, victim;
    fs::path sparseVictim() const { return victim.parent_path() / "sparse.bin"; }
};

// restored.bin is restored from restored.bin.qu1 (the input) under the
// questions of restored.bin.mon.
Files filesIn(const fs::path& folder) {
    return {folder / "source.bin",       folder / "twin.bin",         folder / "source.bin.qu1",
            folder / "source.bin.mon",   folder / "restored.bin.qu1", folder / "restored.bin",
            folder / "restored.bin.mon", folder / "copy.bin",         folder / "victim.bin"};
}

// The source, an identical twin for the comparison and an encoded file for
// the restoration, all flushed before any run.
void makeInputs(const Files& files, std::int64_t size, std::uint64_t seed) {
    bench::makeRandomFile(files.source, size, seed);
    bench::copyToDisk(files.source, files.twin);
    transformPath(files.source, files.encodedInput);
    std::ofstream(files.restoredQuestions) << "q1\r\nq2\r\n";
    ::sync();
}

// dd writes whole MiB blocks; a size that is not one writes its exact bytes.
bench::Command ddZeros(const fs::path& file, std::int64_t size) {
    bench::Command dd = {"dd", "if=/dev/zero", "of=" + file.string(), "bs=1M"};
    if (size % kMiB == 0) {
        dd.push_back("count=" + std::to_string(size / kMiB));
    } else {
        dd.push_back("count=" + std::to_string(size));
        dd.push_back("iflag=count_bytes");
    }
    for (const char* rest : {"conv=notrunc,fsync", "status=none"}) dd.push_back(rest);
    return dd;
}

// The same zeros written past the page cache: direct writes of 4 MiB, one
// at a time. Sizes in whole MiB only.
bench::Command ddDirectZeros(const fs::path& file, std::int64_t size) {
    const std::int64_t block = size % (4 * kMiB) == 0 ? 4 * kMiB : kMiB;
    return {"dd",
            "if=/dev/zero",
            "of=" + file.string(),
            "bs=" + std::to_string(block / kMiB) + "M",
            "count=" + std::to_string(size / block),
            "oflag=direct",
            "conv=notrunc,fsync",
            "status=none"};
}

// A file of size bytes that is holes but for 1 MiB of data at its start
// and 1 MiB at its end, flushed: what a disk image or a database leaves.
void makeSparseVictim(const fs::path& file, std::int64_t size) {
    bench::removeIfPresent(file);
    File out = File::open(file, File::Mode::ReadWriteCreate);
    const std::string data(static_cast<std::size_t>(kMiB), 'S');
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size());
    out.write(bytes);
    if (::ftruncate(out.descriptor(), size) != 0 || ::lseek(out.descriptor(), size - kMiB, SEEK_SET) < 0)
        throw std::runtime_error("cannot make the sparse file");
    out.write(bytes);
    out.sync();
    out.close();
}

// Every input is read again right before each run: this virtual machine
// drops page cache that nobody read for about a minute (a DAMON pageout
// scheme), and a run that met such a file would time the disk, not the work.
std::vector<bench::Row> rowsFor(const Files& f, std::int64_t size) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto ours = [&](std::initializer_list<std::string> rest) {
        bench::Command command = {self, "--only"};
        command.insert(command.end(), rest);
        return command;
    };
    const auto freshVictim = [f] { bench::copyToDisk(f.source, f.victim); };
    std::vector<bench::Row> rows = {
        {"encode: file to .qu1 + .mon",
         ours({"encode", f.source}),
         {{"cp", f.source, f.copy}, {"sync", f.copy}},
         [f] {
             bench::removeIfPresent(f.encoded);
             bench::removeIfPresent(f.questions);
             bench::removeIfPresent(f.copy);
             bench::warmCache(f.source);
         },
         0.75},
        {"restore: .qu1 to file",
         ours({"restore", f.restoredQuestions}),
         {{"cp", f.encodedInput, f.copy}, {"sync", f.copy}},
         [f] {
             bench::removeIfPresent(f.restored);
             bench::removeIfPresent(f.copy);
             bench::warmCache(f.encodedInput);
         },
         0.75},
        {"compare: identical files",
         ours({"compare", f.source, f.twin}),
         {{"cmp", f.source, f.twin}},
         [f] {
             bench::warmCache(f.source);
             bench::warmCache(f.twin);
         },
         0.30},
        {"compare: from the disk",
         ours({"compare", f.source, f.twin}),
         {{"cmp", f.source, f.twin}},
         [f] {
             bench::dropCache(f.source);
             bench::dropCache(f.twin);
         },
         std::nullopt},
        // The cost of progress and stop checks: the same transform without them.
        {"encode: reporter on / off",
         ours({"transform", f.source, f.encoded}),
         {ours({"transform-unwatched", f.source, f.encoded})},
         [f] {
             bench::removeIfPresent(f.encoded);
             bench::warmCache(f.source);
         },
         std::nullopt},
        {"obliterate vs dd + rm",
         ours({"obliterate", f.victim}),
         {ddZeros(f.victim, size), {"rm", f.victim}},
         freshVictim,
         0.50},
        {"obliterate vs shred",
         ours({"obliterate", f.victim}),
         {{"shred", "-n", "0", "-z", "-u", f.victim}},
         freshVictim,
         std::nullopt},
        // Only the data is overwritten; shred writes zeros over the holes too.
        {"obliterate sparse vs shred",
         ours({"obliterate", f.sparseVictim()}),
         {{"shred", "-n", "0", "-z", "-u", f.sparseVictim()}},
         [f, size] { makeSparseVictim(f.sparseVictim(), size); },
         std::nullopt},
    };
    if (size % kMiB == 0)
        rows.insert(rows.begin() + 6, {"obliterate vs direct dd + rm",
                                       ours({"obliterate", f.victim}),
                                       {ddDirectZeros(f.victim, size), {"rm", f.victim}},
                                       freshVictim,
                                       std::nullopt});
    return rows;
}

struct Options {
    std::int64_t size = 1024 * kMiB;
    int rounds = 11;
    fs::path folder = fs::temp_directory_path();
    std::int64_t bigSize = 4096 * kMiB;  // 0: no second table
    int bigRounds = 5;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 1) return false;
        } else if (arg == "--dir" && i + 1 < argc) {
            options.folder = argv[++i];
        } else if (arg == "--big" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value == "0") {
                options.bigSize = 0;
            } else if (auto size = bench::parseSize(value)) {
                options.bigSize = *size;
            } else {
                return false;
            }
        } else if (arg == "--big-rounds" && i + 1 < argc) {
            options.bigRounds = std::atoi(argv[++i]);
            if (options.bigRounds < 1) return false;
        } else if (auto size = bench::parseSize(arg)) {
            options.size = *size;
        } else {
            return false;
        }
    }
    return true;
}

int run(const Options& options) {
    bench::ScratchFolder scratch(options.folder);
    // Short relative names keep the table's command lines readable.
    fs::current_path(scratch.path());
    const std::string sizeName = bench::formatSize(options.size);
    std::cout << "anshou_bench: " << sizeName << " of random bytes in " << scratch.path().string() << ", "
              << options.rounds << " rounds\n"
              << bench::describeMachine(scratch.path()) << '\n'
              << "before: " << bench::loadAverage() << std::endl;

    const Files small = filesIn("small"), full = filesIn("");
    fs::create_directory("small");
    std::clog << "making the inputs ..." << std::endl;
    makeInputs(small, kSmallSize, 7);
    makeInputs(full, options.size, 20240601);

    const auto smallRows = rowsFor(small, kSmallSize);
    const auto rows = rowsFor(full, options.size);
    auto results = bench::runRows(rows, options.rounds);
    for (std::size_t i = 0; i < rows.size(); ++i)
        results[i].smallPeakKiB = bench::peakKiBOfOneRun(smallRows[i]);

    bench::runProgram(rows[1].ours);
    const bool restoredOk = bench::sameContents(full.source, full.restored);

    std::cout << '\n';
    bench::printTable(std::cout, results, options.rounds, sizeName);
    std::cout << "restored file equals the source: " << (restoredOk ? "yes" : "NO") << '\n';
    if (options.bigSize > 0) {
        // The 1 GiB inputs make room for the big one.
        for (const auto& file : {full.source, full.twin, full.encodedInput, full.restored, full.victim})
            bench::removeIfPresent(file);
        const Files big = filesIn("big");
        fs::create_directory("big");
        std::clog << "making the " << bench::formatSize(options.bigSize) << " input ..." << std::endl;
        bench::makeRandomFile(big.source, options.bigSize, 4711);
        auto bigRows = rowsFor(big, options.bigSize);
        bigRows.resize(1);  // the encoding
        bigRows[0].name = "encode " + bench::formatSize(options.bigSize) + ": file to .qu1 + .mon";
        auto bigResults = bench::runRows(bigRows, options.bigRounds);
        bigResults[0].smallPeakKiB = results[0].smallPeakKiB;
        std::cout << '\n';
        bench::printTable(std::cout, bigResults, options.bigRounds, bench::formatSize(options.bigSize));
    }
    std::cout << "after: " << bench::loadAverage() << '\n';
    return restoredOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 2 && std::strcmp(argv[1], "--only") == 0) return runOnly(argc, argv);
        Options options;
        if (!parseOptions(argc, argv, options)) {
            std::cerr << "usage: anshou_bench [SIZE, e.g. 1G or 64M] [--rounds N] [--dir FOLDER]"
                         " [--big SIZE|0, default 4G] [--big-rounds N, default 5]\n";
            return 2;
        }
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "anshou_bench: " << e.what() << '\n';
        return 1;
    }
}
