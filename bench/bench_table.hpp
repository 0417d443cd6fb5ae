// SPDX-License-Identifier: MIT
#pragma once
// One table of timed rows: each row runs one of our operations and the
// standard program that does the same work, several rounds, and reports
// medians, ranges, the median of the per-round ratios ours/theirs against
// its goal (and the ratio of the medians beside it), and the peak memory of
// our side. A new comparison is one more Row.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace anshou::bench {

using Command = std::vector<std::string>;  // program and arguments, found on PATH

struct Row {
    std::string name;
    // A process that runs only our operation and prints its own peak
    // memory (VmHWM, in KiB) as its only output.
    Command ours;
    // Run one after the other and timed as one (dd, then rm).
    std::vector<Command> theirs;
    // Untimed, before every run of either side (remove outputs, make a fresh
    // victim, warm the page cache).
    std::function<void()> prepare;
    std::optional<double> goal;  // met when the median of the per-round ratios is at most this
};

struct Timing {
    double median = 0;
    double fastest = 0;
    double slowest = 0;
};

struct RowResult {
    const Row* row = nullptr;
    Timing ours;
    Timing theirs;
    // ours/theirs of each round: both sides ran back to back, so drift of
    // the machine (page cache, other work) hits both alike.
    Timing ratio;
    long peakKiB = 0;       // largest of our timed runs
    long smallPeakKiB = 0;  // the same row on 64 MiB inputs, filled in by the caller
};

// Runs every row: one untimed warm-up of each side, then rounds timed
// rounds of one run of each side, alternating which side goes first.
std::vector<RowResult> runRows(const std::vector<Row>& rows, int rounds);
// Prepares and runs our side once; its peak memory in KiB.
long peakKiBOfOneRun(const Row& row);

// Peak memory may grow by this much from 64 MiB to the full size and still
// count as not growing with the file (allocator and page-table noise).
inline constexpr long kPeakGrowthAllowanceKiB = 4 * 1024;

void printTable(std::ostream& out, const std::vector<RowResult>& results, int rounds,
                const std::string& sizeName);

struct ProgramRun {
    double seconds = 0;
    std::string output;  // what it wrote to standard output
};
// Runs a program to its end; throws unless it exits with status 0.
ProgramRun runProgram(const Command& argv);

}  // namespace anshou::bench
