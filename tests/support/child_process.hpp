// SPDX-License-Identifier: MIT
#pragma once
// Runs a piece of work in a forked child, so a limit or a lowered user
// applies to that call alone, and brings back what it said or the FileError
// it threw.
// Plain C++: usable from every test.

#include "core/disk/file_io.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace anshou::testing {

struct ChildOutcome {
    bool threw = false;  // a FileError was thrown
    FileOp op = FileOp::Open;
    int errorCode = 0;
    char path[4096] = {};
    std::int64_t bytesDone = -1;  // -1: the error said nothing of it
};

// In the child: writes past bytes fail with EFBIG instead of raising SIGXFSZ.
inline void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
}

// In the child: the address space may grow by headroom bytes beyond what it
// holds now; an allocation past that fails (std::bad_alloc), as on a machine
// out of memory. A run that hangs instead is ended after a minute, so that it
// fails rather than holding up the tests.
inline void limitMemory(rlim_t headroom) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0) ::_exit(2);
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit{now + headroom, now + headroom};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    ::alarm(60);
}

// AddressSanitizer reserves terabytes of address space up front, so a cap
// on the address space means nothing under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCanBeCapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceCanBeCapped = false;
#else
inline constexpr bool kAddressSpaceCanBeCapped = true;
#endif
#else
inline constexpr bool kAddressSpaceCanBeCapped = true;
#endif

// In the child: drops root's rights, so permission bits apply.
inline void becomeOrdinaryUser() {
    const uid_t nobody = 65534;
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(2);
}

// Runs setUp, then work, in a child process and brings back the bytes work
// returned; throws when the child did not report (it died, or setUp failed).
inline std::string bytesFromChild(const std::function<void()>& setUp,
                                  const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        setUp();
        const std::string said = work();
        const bool sent = ::write(fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child did not report (status " + std::to_string(status) + ")");
    return said;
}

// Runs setUp, then work, in a child process and brings back the FileError
// work threw, if any; throws when the child did not report.
inline ChildOutcome fileErrorInChild(const std::function<void()>& setUp, const std::function<void()>& work) {
    const std::string said = bytesFromChild(setUp, [&] {
        ChildOutcome outcome;
        try {
            work();
        } catch (const FileError& error) {
            outcome.threw = true;
            outcome.op = error.op();
            outcome.errorCode = error.errorCode();
            if (error.bytesDone()) outcome.bytesDone = static_cast<std::int64_t>(*error.bytesDone());
            std::strncpy(outcome.path, error.path().c_str(), sizeof outcome.path - 1);
        }
        return std::string(reinterpret_cast<const char*>(&outcome), sizeof outcome);
    });
    ChildOutcome outcome;
    if (said.size() != sizeof outcome) throw std::runtime_error("the child did not report");
    std::memcpy(&outcome, said.data(), sizeof outcome);
    return outcome;
}

}  // namespace anshou::testing
