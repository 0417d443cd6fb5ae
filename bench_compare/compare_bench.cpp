// Times CompareFiles against cmp on two identical files in the page cache,
// and ObliterateFile against dd (zeros, fsync) followed by rm, with shred for
// comparison. Every contender runs as its own process, so the times include
// the start-up of each. Our own runs report their peak resident memory
// (VmHWM), measured at two file sizes to show that it does not grow.

#include "compare_files.hpp"
#include "file_io.hpp"
#include "obliterate.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using anshou::File;
using anshou::kBlockSize;

struct Run {
    double seconds = 0;
    double peakMiB = 0;  // only where the child reports it
};

// Runs argv as a child process and waits; fails loudly when it fails. A
// child of ours writes its peak memory in KiB as its only output.
Run spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    ::close(out[1]);
    std::string output;
    char chunk[256];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), std::atof(output.c_str()) / 1024.0};
}

// Several commands one after the other, timed as one.
Run spawnAll(const std::vector<std::vector<std::string>>& commands) {
    Run total;
    for (const auto& command : commands) total.seconds += spawn(command).seconds;
    return total;
}

// This process's peak resident memory in KiB.
long peakKiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    long kib = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    if (status) std::fclose(status);
    return kib;
}

// A file of sizeMiB MiB of varied bytes, flushed so that no earlier write is
// still pending when a timed run starts.
void writeSample(const fs::path& path, std::int64_t sizeMiB) {
    std::vector<std::uint8_t> block(kBlockSize);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (auto& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state);
    }
    fs::remove(path);
    File file = File::open(path, File::Mode::CreateNew);
    for (std::int64_t i = 0; i < sizeMiB; ++i) {
        std::memcpy(block.data(), &i, sizeof i);  // no two blocks alike
        file.write(block);
    }
    file.sync();
    file.close();
    anshou::syncDirectory(path.parent_path());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    std::vector<double> seconds;
    double peakMiB = 0;
    void add(const Run& run) {
        seconds.push_back(run.seconds);
        peakMiB = std::max(peakMiB, run.peakMiB);
    }
    void print(const char* name) const {
        std::printf("  %-34s median %7.3f s   best %7.3f s", name, median(seconds),
                    *std::min_element(seconds.begin(), seconds.end()));
        if (peakMiB > 0) std::printf("   peak memory %5.1f MiB", peakMiB);
        std::printf("\n");
    }
};

// The ratio of our median time to the reference's, and our peak memory with
// small and with large files.
void printVerdict(const char* ratio, const Figures& ours, const Figures& reference, double goal,
                  double smallPeakMiB, std::int64_t smallMiB, std::int64_t largeMiB) {
    std::printf("  %s = %.2f (goal: at most %.2f)\n", ratio,
                median(ours.seconds) / median(reference.seconds), goal);
    std::printf("  peak memory: %.1f MiB with %lld MiB, %.1f MiB with %lld MiB\n", smallPeakMiB,
                static_cast<long long>(smallMiB), ours.peakMiB, static_cast<long long>(largeMiB));
}

int runChild(int argc, char** argv) {
    const std::string mode = argv[1];
    try {
        if (mode == "--child-compare" && argc == 4) {
            const auto lines = anshou::CompareFiles(argv[2], argv[3]);
            std::printf("%ld\n", peakKiB());
            // Identical files give the no-data line alone.
            return lines.size() == 1 ? 0 : 3;
        }
        if (mode == "--child-obliterate" && argc == 3) {
            anshou::ObliterateFile(argv[2]);
            std::printf("%ld\n", peakKiB());
            return 0;
        }
    } catch (const anshou::FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--child-", 8) == 0) return runChild(argc, argv);

    std::int64_t sizeMiB = 1024;
    int runs = 5;
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size-mib") sizeMiB = std::atoll(argv[i + 1]);
        else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--dir") base = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: compare_bench [--size-mib N] [--runs R] [--dir FOLDER]\n");
            return 1;
        }
    }
    std::string pattern = (base / "compare_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string one = (dir / "one").string(), two = (dir / "two").string();
    const std::string victim = (dir / "victim").string();
    const std::string mib = std::to_string(sizeMiB);

    std::printf("files of %s MiB in %s, %d runs each\n\n", mib.c_str(), dir.c_str(), runs);

    // Peak memory with small files, to set beside the figures of the large ones.
    constexpr std::int64_t kSmallMiB = 8;
    writeSample(one, kSmallMiB);
    writeSample(two, kSmallMiB);
    const double compareSmallPeak = spawn({self, "--child-compare", one, two}).peakMiB;
    const double obliterateSmallPeak = spawn({self, "--child-obliterate", one}).peakMiB;

    // Comparison: both files stay in the page cache, so reading costs no disk time.
    writeSample(one, sizeMiB);
    writeSample(two, sizeMiB);
    spawn({self, "--child-compare", one, two});  // warms the cache
    Figures cmp, ours;
    for (int r = 0; r < runs; ++r) {
        cmp.add(spawn({"cmp", one, two}));
        ours.add(spawn({self, "--child-compare", one, two}));
    }
    std::printf("comparing two identical files (page cache):\n");
    cmp.print("cmp");
    ours.print("CompareFiles");
    printVerdict("CompareFiles / cmp", ours, cmp, 0.50, compareSmallPeak, kSmallMiB, sizeMiB);
    std::printf("\n");
    fs::remove(one);
    fs::remove(two);

    // Obliteration: every contender writes the zeros to the disk before it ends.
    Figures dd, obliterate, shred;
    for (int r = 0; r < runs; ++r) {
        writeSample(victim, sizeMiB);
        dd.add(spawnAll({{"dd", "if=/dev/zero", "of=" + victim, "bs=1M", "count=" + mib,
                          "conv=notrunc,fsync", "status=none"},
                         {"rm", victim}}));
        writeSample(victim, sizeMiB);
        obliterate.add(spawn({self, "--child-obliterate", victim}));
        writeSample(victim, sizeMiB);
        shred.add(spawn({"shred", "-n", "0", "-z", "-u", victim}));
    }
    std::printf("overwriting a file with zeros and deleting it (to the disk):\n");
    dd.print("dd bs=1M conv=notrunc,fsync + rm");
    obliterate.print("ObliterateFile");
    shred.print("shred -n 0 -z -u");
    printVerdict("ObliterateFile / (dd + rm)", obliterate, dd, 1.10, obliterateSmallPeak, kSmallMiB,
                 sizeMiB);

    fs::remove_all(dir);
    return 0;
}
