#pragma once
// One table of timed rows: each row runs one of our operations and the
// standard program that does the same work, several rounds, and reports
// medians and the ratio ours/theirs. A new comparison is one more Row.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace anshou::bench {

struct Row {
    std::string name;
    std::function<void()> ours;
    std::vector<std::string> theirs;  // program and arguments, found on PATH
    // Untimed, before every timed run of either side (remove outputs,
    // recreate inputs, warm the page cache).
    std::function<void()> prepare;
};

struct Timing {
    double median = 0;
    double fastest = 0;
    double slowest = 0;
};

struct RowResult {
    std::string name;
    std::string theirs;  // their command line, for the table
    Timing ours;
    Timing theirsTiming;
};

// Runs every row: one untimed warm-up of each side, then rounds timed runs,
// alternating which side goes first so that drift hits both alike.
std::vector<RowResult> runRows(const std::vector<Row>& rows, int rounds);
void printTable(std::ostream& out, const std::vector<RowResult>& results, int rounds);

struct ProgramRun {
    double seconds = 0;
    long peakKiB = 0;  // ru_maxrss of the finished child
};
// Runs a program to its end; throws unless it exits with status 0.
ProgramRun runProgram(const std::vector<std::string>& argv);

}  // namespace anshou::bench
