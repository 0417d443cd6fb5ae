// SPDX-License-Identifier: MIT
#include "bench/bench_table.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Times pairs of commands against each other as child processes and prints the outcome as a text
// table. For each row, runRows starts both sides through runProgram, which captures a child's
// standard output and measures its wall-clock time, then condenses the samples into medians and
// ranges. Our side's output is parsed as its peak memory. The caller has to fill in smallPeakKiB,
// for which peakKiBOfOneRun can serve, before printTable judges time and memory.
extern char** environ;

namespace anshou::bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Samples must not be empty. Sorting puts the extremes at the ends; an even count averages the two
// middle values, so 1, 2, 3, 10 gives 2.5.
Timing summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

// A program given by its full path shows by its name alone.
std::string joined(const Command& words) {
    std::string line;
    for (const auto& word : words) {
        const std::string shown =
            line.empty() && word.starts_with('/') ? word.substr(word.rfind('/') + 1) : word;
        line += (line.empty() ? "" : " ") + shown;
    }
    return line;
}

std::string joined(const std::vector<Command>& commands) {
    std::string line;
    for (const auto& command : commands) line += (line.empty() ? "" : " && ") + joined(command);
    return line;
}

std::string formatTiming(const Timing& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms (%.1f-%.1f)", t.median * 1e3, t.fastest * 1e3, t.slowest * 1e3);
    return text;
}

std::string formatMiB(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kib) / 1024.0);
    return text;
}

long parsePeakKiB(const ProgramRun& run, const Command& command) {
    char* end = nullptr;
    const long kib = std::strtol(run.output.c_str(), &end, 10);
    // end stays at the start when no number was read, so empty output and plain text fail here, as
    // does a zero or negative figure.
    if (end == run.output.c_str() || kib <= 0)
        throw std::runtime_error(joined(command) + " reported no peak memory");
    return kib;
}

}  // namespace

ProgramRun runProgram(const Command& argv) {
    // The pointers refer to the strings in argv, which must hold at least the program name;
    // posix_spawnp wants the list closed by a null pointer.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the started program; only the copy that dup2 makes
    // on its standard output stays open there.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    const auto start = Clock::now();
    pid_t child = 0;
    const int rc = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    // Our own write end has to be closed before reading, or read would wait forever for the end of
    // the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawnp returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    ProgramRun run;
    char chunk[256];
    // Output is drained before waiting, since a child that fills the pipe would block and never
    // exit. An interrupted read is tried again.
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0) run.output.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
    run.seconds = secondsSince(start);
    // status is the raw wait status, so on Linux an exit code of 1 shows as 256 in the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(joined(argv) + " failed (status " + std::to_string(status) + ")");
    return run;
}

long peakKiBOfOneRun(const Row& row) {
    if (row.prepare) row.prepare();
    return parsePeakKiB(runProgram(row.ours), row.ours);
}

std::vector<RowResult> runRows(const std::vector<Row>& rows, int rounds) {
    std::vector<RowResult> results;
    for (const auto& row : rows) {
        RowResult result;
        // A pointer into the caller's vector, so rows must stay alive and unmoved as long as the
        // results are used.
        result.row = &row;
        const auto timeOurs = [&] {
            if (row.prepare) row.prepare();
            const ProgramRun run = runProgram(row.ours);
            // The warm-up run passes through here as well, so its peak counts although its time is
            // dropped.
            result.peakKiB = std::max(result.peakKiB, parsePeakKiB(run, row.ours));
            return run.seconds;
        };
        const auto timeTheirs = [&] {
            if (row.prepare) row.prepare();
            double seconds = 0;
            // Sums the commands' own times; what passes between one command's exit and the next
            // one's start is left out.
            for (const auto& command : row.theirs) seconds += runProgram(command).seconds;
            return seconds;
        };
        std::clog << "  " << row.name << " ..." << std::flush;
        timeOurs();
        timeTheirs();
        std::vector<double> ours, theirs;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                ours.push_back(timeOurs());
                theirs.push_back(timeTheirs());
            } else {
                theirs.push_back(timeTheirs());
                ours.push_back(timeOurs());
            }
        }
        std::clog << " done" << std::endl;
        std::vector<double> ratios;
        // Entry i of both lists comes from the same round, whichever side went first; 110 ms
        // against 100 ms gives 1.10.
        for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
        result.ours = summarise(ours);
        result.theirs = summarise(theirs);
        result.ratio = summarise(ratios);
        results.push_back(result);
    }
    return results;
}

void printTable(std::ostream& out, const std::vector<RowResult>& results, int rounds,
                const std::string& sizeName) {
    const std::string memoryHeader = "peak at 64.00 MiB / " + sizeName;
    std::size_t nameWidth = 4, timeWidth = 4, memoryWidth = memoryHeader.size();
    for (const auto& r : results) {
        nameWidth = std::max(nameWidth, r.row->name.size());
        timeWidth = std::max({timeWidth, formatTiming(r.ours).size(), formatTiming(r.theirs).size()});
    }
    const auto cell = [&out](const std::string& text, std::size_t width) {
        out << std::left << std::setw(static_cast<int>(width)) << text << "  ";
    };
    out << "median of " << rounds
        << " rounds (fastest-slowest); ratio: median of the per-round ratios ours/theirs"
        << " (lowest-highest); of medians: ours/theirs of the two medians\n";
    cell("what", nameWidth);
    cell("ours", timeWidth);
    cell("theirs", timeWidth);
    cell("ratio", 17);
    cell("of medians", 10);
    cell("goal", 7);
    cell("time", 6);
    cell(memoryHeader, memoryWidth);
    cell("memory", 6);
    out << "their command\n";
    for (const auto& r : results) {
        // Judged as printed, so that 1.10 against a goal of 1.10 reads as met.
        const double ratio = std::round(r.ratio.median * 100) / 100;
        char ratioText[48], ofMediansText[16], goalText[16];
        std::snprintf(ratioText, sizeof ratioText, "%.2f (%.2f-%.2f)", ratio, r.ratio.fastest,
                      r.ratio.slowest);
        std::snprintf(ofMediansText, sizeof ofMediansText, "%.2f", r.ours.median / r.theirs.median);
        if (r.row->goal) std::snprintf(goalText, sizeof goalText, "<= %.2f", *r.row->goal);
        else std::snprintf(goalText, sizeof goalText, "-");
        // A median ratio of 1.104 was rounded to 1.10 and meets a goal of 1.10, while 1.106 became
        // 1.11 and misses it; the 1e-9 absorbs floating-point error.
        const std::string timeVerdict = !r.row->goal ? "-" : ratio <= *r.row->goal + 1e-9 ? "met" : "MISSED";
        // With 10240 KiB on the small input, 14336 KiB is still met and 14337 is not. A
        // smallPeakKiB left at 0 makes the whole peak count as growth.
        const bool memoryMet = r.peakKiB - r.smallPeakKiB <= kPeakGrowthAllowanceKiB;
        cell(r.row->name, nameWidth);
        cell(formatTiming(r.ours), timeWidth);
        cell(formatTiming(r.theirs), timeWidth);
        cell(ratioText, 17);
        cell(ofMediansText, 10);
        cell(goalText, 7);
        cell(timeVerdict, 6);
        cell(formatMiB(r.smallPeakKiB) + " / " + formatMiB(r.peakKiB) + " MiB", memoryWidth);
        cell(memoryMet ? "met" : "MISSED", 6);
        out << joined(r.row->theirs) << '\n';
    }
    out << "times: wall clock of each process from its start to its exit (ours: anshou_bench --only ...)\n"
        << "memory: peak resident memory (VmHWM) of our process at 64.00 MiB and at " << sizeName
        << "; met when it grows by at most " << formatMiB(kPeakGrowthAllowanceKiB) << " MiB\n";
}

}  // namespace anshou::bench
