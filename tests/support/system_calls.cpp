// SPDX-License-Identifier: MIT
#include "tests/support/system_calls.hpp"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace anshou::testing::calls {
namespace {

std::atomic<int> steps{0};
std::atomic<int> faultStep{0};
std::atomic<int> faultError{0};  // 0: kill
std::atomic<int> refused[4]{};
std::string renameFailName;  // set before a run, read during it
std::atomic<int> renameFailError{0};

bool renameRefused(const char* to) {
    if (renameFailError.load() == 0) return false;
    const std::string_view path(to);
    const auto slash = path.rfind('/');
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) != renameFailName) return false;
    errno = renameFailError.load();
    return true;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// True when this call must fail (errno set); kills at a kill step.
bool faultHere() {
    const int n = ++steps;
    if (n != faultStep.load()) return false;
    if (faultError.load() == 0) ::raise(SIGKILL);
    errno = faultError.load();
    return true;
}

bool refusedNow(Feature feature) {
    const int error = refused[static_cast<int>(feature)].load();
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace

void reset() {
    steps = 0;
    faultStep = 0;
    faultError = 0;
    for (auto& r : refused) r = 0;
    renameFailError = 0;
}
int stepsTaken() { return steps.load(); }
void failStep(int n, int error) {
    faultError = error;
    faultStep = n;
}
void killAtStep(int n) {
    faultError = 0;
    faultStep = n;
}
void failRenamesOnto(const char* name, int error) {
    renameFailName = name;
    renameFailError = error;
}
void refuse(Feature feature, int error) { refused[static_cast<int>(feature)] = error; }

}  // namespace anshou::testing::calls

using namespace anshou::testing::calls;

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2 && faultHere()) return -1;
    return next(fd, data, size);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (faultHere()) return -1;
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    if (faultHere()) return -1;
    return next(fd);
}

int rename(const char* from, const char* to) noexcept {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    if (renameRefused(to)) return -1;
    if (faultHere()) return -1;
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (renameRefused(to)) return -1;
    if (faultHere()) return -1;
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (renameRefused(to)) return -1;
    if ((flags & RENAME_EXCHANGE) && refusedNow(Feature::Exchange)) return -1;
    if (faultHere()) return -1;
    return next(fromDir, from, toDir, to, flags);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    // The link of an unnamed file goes through /proc or AT_EMPTY_PATH.
    const bool unnamed = (flags & AT_EMPTY_PATH) || std::string_view(from).rfind("/proc/", 0) == 0;
    if (!unnamed && refusedNow(Feature::HardLinks)) return -1;
    if (faultHere()) return -1;
    return next(fromDir, from, toDir, to, flags);
}

int unlinkat(int dir, const char* name, int flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    if (faultHere()) return -1;
    return next(dir, name, flags);
}

int openat(int dir, const char* name, int flags, ...) {
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && refusedNow(Feature::UnnamedFiles)) return -1;
    return next(dir, name, flags, mode);
}

int fchmod(int fd, mode_t mode) noexcept {
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    if (refusedNow(Feature::Modes)) return -1;
    return next(fd, mode);
}

}  // extern "C"
