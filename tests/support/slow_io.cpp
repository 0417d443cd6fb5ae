// SPDX-License-Identifier: MIT
#include "tests/support/slow_io.hpp"

#include <atomic>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);
extern "C" ssize_t __real_write(int fd, const void* buffer, size_t count);

namespace anshou::testing {

namespace {

std::atomic<dev_t> slowDevice{0};
std::atomic<ino_t> slowInode{0};
std::atomic<long> pauseMs{0};
std::atomic<bool> stalled{false};
std::atomic<int> callsStalled{0};

void pauseIfSlow(int fd) {
    const long pause = pauseMs.load();
    if (pause <= 0) return;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return;
    if (status.st_ino != slowInode.load() || status.st_dev != slowDevice.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    if (!stalled.load()) return;
    ++callsStalled;
    while (stalled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --callsStalled;
}

}  // namespace

SlowFile::SlowFile(const std::filesystem::path& path, std::chrono::milliseconds pause) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot slow " + path.string());
    slowDevice = status.st_dev;
    slowInode = status.st_ino;
    pauseMs = static_cast<long>(pause.count());
}

SlowFile::~SlowFile() {
    stalled = false;
    pauseMs = 0;
}

void SlowFile::stall() { stalled = true; }

bool SlowFile::callStalled() const { return callsStalled.load() > 0; }

void SlowFile::release() { stalled = false; }

}  // namespace anshou::testing

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    anshou::testing::pauseIfSlow(fd);
    return __real_read(fd, buffer, count);
}

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    anshou::testing::pauseIfSlow(fd);
    return __real_write(fd, buffer, count);
}
