// SPDX-License-Identifier: MIT
#include "tests/support/system_calls.hpp"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace anshou::testing::calls {
namespace {

// Stands in front of the calls that write, flush, rename, link and remove files, and makes chosen
// ones fail or kills the process there. Tests set the state through the functions of this
// namespace, the extern "C" definitions consult it, and whatever is not refused goes to the
// library through real. A call can be refused by its step number, by feature or by name. Feature
// and name are checked before the step is counted, so a call refused that way takes no number.
// Folder changes that succeed are recorded in order for folderChanges.
std::atomic<int> steps{0};
std::atomic<int> faultStep{0};
std::atomic<int> faultError{0};  // 0: kill
// One errno for each Feature, with 0 for not refused. The enum's value is the index, so values
// have to stay below 8.
std::atomic<int> refused[8]{};
std::string renameFailName;  // set before a run, read during it
std::atomic<int> renameFailError{0};
std::string unlinkFailPart;  // set before a run, read during it
std::atomic<int> unlinkFailError{0};
std::atomic<int> waitsSeen{0};
std::atomic<int> waitFailFrom{0};
std::atomic<int> waitFailError{0};
std::mutex changesMutex;
std::vector<std::string> changes;

// The text after the last slash, or the whole text without one: "/tmp/a/b.txt" gives "b.txt".
std::string lastPart(const char* path) {
    const std::string_view text(path);
    const auto slash = text.rfind('/');
    return std::string(text.substr(slash == std::string_view::npos ? 0 : slash + 1));
}

void record(std::string change) {
    std::lock_guard lock(changesMutex);
    changes.push_back(std::move(change));
}

bool isFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string renameFromPart;  // set before a run, read during it
std::atomic<int> renameFromError{0};

// The source matches if the part occurs anywhere in its path, the target only if its last
// component equals the name: with "a" as the target name, "/x/a" is refused and "/x/ab" is not.
// The source is checked first, so its error counts when both match.
bool renameRefused(const char* from, const char* to) {
    if (renameFromError.load() != 0 &&
        std::string_view(from).find(renameFromPart) != std::string_view::npos) {
        errno = renameFromError.load();
        return true;
    }
    if (renameFailError.load() == 0) return false;
    const std::string_view path(to);
    const auto slash = path.rfind('/');
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) != renameFailName) return false;
    errno = renameFailError.load();
    return true;
}

template <typename F>
F real(const char* name) {
    // The lookup skips this program's own definition; finding that one would make each wrapper
    // call itself.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// True when this call must fail (errno set); kills at a kill step.
bool faultHere() {
    // The atomic increment gives each call its own number, also across threads. The first after
    // reset() is 1, so a faultStep of 0 matches nothing.
    const int n = ++steps;
    // Only the one step is hit; later calls go through again.
    if (n != faultStep.load()) return false;
    // SIGKILL cannot be caught and no destructor runs, so the disk stays as the steps before this
    // one left it.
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

// The names and waitFailFrom may keep old values, since an error of 0 already switches their rules
// off.
void reset() {
    steps = 0;
    faultStep = 0;
    faultError = 0;
    for (auto& r : refused) r = 0;
    renameFailError = 0;
    renameFromError = 0;
    unlinkFailError = 0;
    waitsSeen = 0;
    waitFailError = 0;
    std::lock_guard lock(changesMutex);
    changes.clear();
}
int stepsTaken() { return steps.load(); }
void failStep(int n, int error) {
    // The error goes in before the step: a call that met the new step with the error still at 0
    // would be killed instead of failing.
    faultError = error;
    faultStep = n;
}
void killAtStep(int n) {
    faultError = 0;
    faultStep = n;
}
void failRenamesOnto(const char* name, int error) {
    // The name comes first because a nonzero error switches the rule on. The string has no lock,
    // so set it only while no run is reading it.
    renameFailName = name;
    renameFailError = error;
}
// An error of 0 lifts the refusal again.
void refuse(Feature feature, int error) { refused[static_cast<int>(feature)] = error; }
void failRenamesFrom(const char* part, int error) {
    renameFromPart = part;
    renameFromError = error;
}
void failWritebackWaitsFrom(int n, int error) {
    // Counting starts afresh here: with n = 2 the first wait passes, and the second and all later
    // ones fail.
    waitsSeen = 0;
    waitFailFrom = n;
    waitFailError = error;
}
void failUnlinksOf(const char* part, int error) {
    unlinkFailPart = part;
    unlinkFailError = error;
}
std::vector<std::string> folderChanges() {
    std::lock_guard lock(changesMutex);
    return changes;
}

}  // namespace anshou::testing::calls

using namespace anshou::testing::calls;

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    // Descriptors 0 to 2 are the standard streams. They take no step, so what a test prints does
    // not shift the numbers.
    if (fd > 2 && faultHere()) return -1;
    return next(fd, data, size);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (faultHere()) return -1;
    const int rc = next(fd);
    // Only a folder's flush is recorded, so the list shows where it falls among the renames, links
    // and unlinks.
    if (rc == 0 && isFolder(fd)) record("flush");
    return rc;
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    if (faultHere()) return -1;
    return next(fd);
}

int rename(const char* from, const char* to) noexcept {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    if (renameRefused(from, to)) return -1;
    if (faultHere()) return -1;
    const int rc = next(from, to);
    if (rc == 0) record("rename " + lastPart(from) + " " + lastPart(to));
    return rc;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (renameRefused(from, to)) return -1;
    if (faultHere()) return -1;
    const int rc = next(fromDir, from, toDir, to);
    if (rc == 0) record("rename " + lastPart(from) + " " + lastPart(to));
    return rc;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (renameRefused(from, to)) return -1;
    // Only a call that asks for an exchange is refused; other renames by renameat2 go on.
    if ((flags & RENAME_EXCHANGE) && refusedNow(Feature::Exchange)) return -1;
    if (faultHere()) return -1;
    const int rc = next(fromDir, from, toDir, to, flags);
    if (rc == 0) record("rename " + lastPart(from) + " " + lastPart(to));
    return rc;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    // The link of an unnamed file goes through /proc or AT_EMPTY_PATH.
    const bool throughProc = std::string_view(from).rfind("/proc/", 0) == 0;
    const bool unnamed = (flags & AT_EMPTY_PATH) || throughProc;
    // A file that has no name yet is not held to the HardLinks refusal, so a test can refuse links
    // between names and still let a new file get its first one.
    if (!unnamed && refusedNow(Feature::HardLinks)) return -1;
    if (throughProc && refusedNow(Feature::ProcLinks)) return -1;
    if ((flags & AT_EMPTY_PATH) && refusedNow(Feature::EmptyPathLinks)) return -1;
    if (faultHere()) return -1;
    const int rc = next(fromDir, from, toDir, to, flags);
    // A link from "/proc/self/fd/7" to "out" is recorded as "link 7 out"; an empty source path
    // leaves its place blank.
    if (rc == 0) record("link " + lastPart(from) + " " + lastPart(to));
    return rc;
}

int unlinkat(int dir, const char* name, int flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    // Unlike a failed step, this hits every matching name until the error is set back to 0.
    if (unlinkFailError.load() != 0 &&
        std::string_view(name).find(unlinkFailPart) != std::string_view::npos) {
        errno = unlinkFailError.load();
        return -1;
    }
    if (faultHere()) return -1;
    const int rc = next(dir, name, flags);
    if (rc == 0) record("unlink " + lastPart(name));
    return rc;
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
    // O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared; a plain test would
    // also refuse the opening of a folder.
    if ((flags & O_TMPFILE) == O_TMPFILE && refusedNow(Feature::UnnamedFiles)) return -1;
    return next(dir, name, flags, mode);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    static const auto next = real<int (*)(int, int, off_t, off_t)>("fallocate");
    // A refused reservation returns before the count, so step numbers differ between runs with and
    // without the refusal.
    if (refusedNow(Feature::Reserve)) return -1;
    if (faultHere()) return -1;
    return next(fd, mode, offset, length);
}

int sync_file_range(int fd, off_t offset, off_t length, unsigned int flags) {
    static const auto next = real<int (*)(int, off_t, off_t, unsigned int)>("sync_file_range");
    if (refusedNow(Feature::Writeback)) return -1;
    // The increment comes last in the condition, so only calls with the wait flag count, and only
    // while an error is set.
    if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) && waitFailError.load() != 0 &&
        ++waitsSeen >= waitFailFrom.load()) {
        errno = waitFailError.load();
        return -1;
    }
    return next(fd, offset, length, flags);
}

int fchmod(int fd, mode_t mode) noexcept {
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    if (refusedNow(Feature::Modes)) return -1;
    return next(fd, mode);
}

}  // extern "C"
