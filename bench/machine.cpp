// SPDX-License-Identifier: MIT
#include "bench/machine.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace anshou::bench {

namespace {

// The text after "key:" on the first line of file that starts with key.
std::string field(const char* file, const std::string& key) {
    // A file that cannot be opened yields no lines, so it ends in "?" just like a missing key.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? "" : line.substr(start);
    }
    return "?";
}

// The type and device of the mount that holds folder: the longest mount
// point that is a prefix of its path.
std::string fileSystemOf(const std::filesystem::path& folder) {
    // Resolves links so that the path can be compared with mount points as text; throws when
    // folder does not exist.
    const std::string path = std::filesystem::canonical(folder).string();
    std::ifstream mounts("/proc/self/mounts");
    std::string best, result = "?";
    for (std::string device, point, type, rest;
         mounts >> device >> point >> type && std::getline(mounts, rest);) {
        // The character after the prefix must be a slash: /home holds /home/x but not /home2/x.
        // The root needs its own case, as its slash is already part of the prefix.
        const bool holds = path.rfind(point, 0) == 0 &&
                           (point == "/" || path.size() == point.size() || path[point.size()] == '/');
        // On equal length the later line wins, because a mount made over the same point hides the
        // earlier one.
        if (holds && point.size() >= best.size()) {
            best = point;
            result = type;
            result.append(" (").append(device).append(" on ").append(point).append(")");
        }
    }
    return result;
}

}  // namespace

std::string describeMachine(const std::filesystem::path& folder) {
    // strtod stops at the unit after the number, so 16777216 kB becomes 16.0 GiB; a "?" turns into
    // 0.
    const double memoryGiB = std::strtod(field("/proc/meminfo", "MemTotal").c_str(), nullptr) / (1024 * 1024);
    std::ostringstream line;
    line.precision(1);
    line << std::fixed << "machine: " << ::sysconf(_SC_NPROCESSORS_ONLN) << " processors, "
         << field("/proc/cpuinfo", "model name") << ", memory " << memoryGiB << " GiB"
         << ", scratch file system " << fileSystemOf(folder);
    return line.str();
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "load average unknown";
    return "load average " + one + " " + five + " " + fifteen + " (1, 5, 15 min)";
}

}  // namespace anshou::bench
