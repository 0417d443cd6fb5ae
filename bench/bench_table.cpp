#include "bench_table.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace anshou::bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Timing summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

std::string formatTiming(const Timing& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s (%.3f-%.3f)", t.median, t.fastest, t.slowest);
    return text;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    pid_t child = 0;
    if (int rc = ::posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ); rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
    }
    const double seconds = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(joined(argv) + " failed (status " + std::to_string(status) + ")");
    return {seconds, usage.ru_maxrss};
}

std::vector<RowResult> runRows(const std::vector<Row>& rows, int rounds) {
    std::vector<RowResult> results;
    for (const auto& row : rows) {
        const auto timeOurs = [&] {
            if (row.prepare) row.prepare();
            const auto start = Clock::now();
            row.ours();
            return secondsSince(start);
        };
        const auto timeTheirs = [&] {
            if (row.prepare) row.prepare();
            return runProgram(row.theirs).seconds;
        };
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
        results.push_back({row.name, joined(row.theirs), summarise(ours), summarise(theirs)});
    }
    return results;
}

void printTable(std::ostream& out, const std::vector<RowResult>& results, int rounds) {
    std::size_t nameWidth = 4, theirWidth = 6;
    for (const auto& r : results) {
        nameWidth = std::max(nameWidth, r.name.size());
        theirWidth = std::max(theirWidth, r.theirs.size());
    }
    out << "median of " << rounds << " rounds (fastest-slowest)\n";
    out << std::left << std::setw(nameWidth) << "what" << "  " << std::setw(26) << "ours" << "  "
        << std::setw(26) << "theirs" << "  " << std::setw(6) << "ratio" << "  " << std::setw(8) << "fastest"
        << "  their command\n";
    for (const auto& r : results) {
        char ratio[16], fastest[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", r.ours.median / r.theirsTiming.median);
        std::snprintf(fastest, sizeof fastest, "%.2f", r.ours.fastest / r.theirsTiming.fastest);
        out << std::left << std::setw(nameWidth) << r.name << "  " << std::setw(26) << formatTiming(r.ours)
            << "  " << std::setw(26) << formatTiming(r.theirsTiming) << "  " << std::setw(6) << ratio << "  "
            << std::setw(8) << fastest << "  " << r.theirs << '\n';
    }
    out << "ratio: ours/theirs of the medians; fastest: ours/theirs of the fastest runs\n";
}

}  // namespace anshou::bench
