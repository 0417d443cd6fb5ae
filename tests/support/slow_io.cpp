// SPDX-License-Identifier: MIT
#include "tests/support/slow_io.hpp"

#include <atomic>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Puts a wait in front of read, write, fsync and fdatasync on one file, then passes the call on.
// The linker's --wrap option sends calls of read to __wrap_read and binds __real_read to the
// library's own. SlowFile sets the atomics below, and the wrappers read them on whichever thread
// makes the call. That state is shared by the whole program, so a second SlowFile takes over from
// the first, and the end of either one stops the slowing.
extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);
extern "C" ssize_t __real_write(int fd, const void* buffer, size_t count);
extern "C" int __real_fsync(int fd);
extern "C" int __real_fdatasync(int fd);

namespace anshou::testing {

namespace {

std::atomic<dev_t> slowDevice{0};
std::atomic<ino_t> slowInode{0};
std::atomic<long> pauseMs{0};
std::atomic<bool> stalled{false};
std::atomic<bool> flushesStalled{false};
std::atomic<int> callsStalled{0};

bool isSlowFile(int fd) {
    // The pause is also the main switch: at 0 no file counts as slow, so the stalls hold nothing
    // either.
    if (pauseMs.load() <= 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    // Inode numbers are unique only within one device, so both have to match.
    return status.st_ino == slowInode.load() && status.st_dev == slowDevice.load();
}

void waitWhile(const std::atomic<bool>& stall) {
    if (!stall.load()) return;
    ++callsStalled;
    while (stall.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --callsStalled;
}

void pauseIfSlow(int fd) {
    if (!isSlowFile(fd)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs.load()));
    waitWhile(stalled);
}

void stallIfFlushing(int fd) {
    if (isSlowFile(fd)) waitWhile(flushesStalled);
}

}  // namespace

SlowFile::SlowFile(const std::filesystem::path& path, std::chrono::milliseconds pause) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot slow " + path.string());
    slowDevice = status.st_dev;
    slowInode = status.st_ino;
    // Set last, because it switches the slowing on: device and inode are in place by then.
    pauseMs = static_cast<long>(pause.count());
}

SlowFile::~SlowFile() {
    stalled = false;
    flushesStalled = false;
    pauseMs = 0;
}

void SlowFile::stall() { stalled = true; }

bool SlowFile::callStalled() const { return callsStalled.load() > 0; }

void SlowFile::stallFlushes() { flushesStalled = true; }

void SlowFile::release() {
    stalled = false;
    flushesStalled = false;
}

}  // namespace anshou::testing

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    anshou::testing::pauseIfSlow(fd);
    return __real_read(fd, buffer, count);
}

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    anshou::testing::pauseIfSlow(fd);
    return __real_write(fd, buffer, count);
}

extern "C" int __wrap_fsync(int fd) {
    anshou::testing::stallIfFlushing(fd);
    return __real_fsync(fd);
}

extern "C" int __wrap_fdatasync(int fd) {
    anshou::testing::stallIfFlushing(fd);
    return __real_fdatasync(fd);
}
