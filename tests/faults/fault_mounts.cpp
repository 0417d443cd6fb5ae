// SPDX-License-Identifier: MIT
#include "tests/faults/fault_mounts.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace anshou::testing {

namespace fs = std::filesystem;

namespace {

std::string& failure() {
    // Empty text means that the mounts work. The text starts out filled, so asking before
    // enterPrivateMounts() has run yields a reason and not a false success.
    static std::string text = "enterPrivateMounts() was not called";
    return text;
}

std::string lastError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeText(const char* path, const std::string& text) {
    // The stream buffers the text, and the kernel judges it only when it is written. Without the
    // flush a refused id map would go unnoticed here. A file that did not open also gives false.
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

void check(int result, const std::string& what) {
    if (result != 0) throw std::system_error(errno, std::generic_category(), what);
}

// A remount must repeat the flags the folder's mount already has; inside a
// user namespace it may not drop them.
unsigned long keptFlags(const fs::path& folder) {
    // A folder on a nosuid,nodev mount, for example, gives MS_NOSUID | MS_NODEV. The read-only
    // flag is not carried over, since ReadOnlyFolder adds it itself.
    struct statvfs info {};
    check(::statvfs(folder.c_str(), &info), "statvfs " + folder.string());
    unsigned long flags = 0;
    if (info.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (info.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (info.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (info.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (info.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (info.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return flags;
}

fs::path fillerOf(const fs::path& folder) { return folder / ".filler"; }

// Both kinds of mount once in a scratch folder: a security module may still
// forbid them inside the namespace.
std::string probeMounts() {
    // A string and not a path, because mkdtemp writes the final name over the X's in place.
    std::string folder = (fs::temp_directory_path() / "fault-mounts-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return lastError("mkdtemp");
    std::string why;
    try {
        { ReadOnlyFolder readOnly(folder); }
        { SmallDisk disk(folder, 64 * 1024); }
    } catch (const std::system_error& error) {
        // Each probe object unmounts at the end of its own block, so the second mount meets a bare
        // folder and rmdir finds nothing mounted on it.
        why = error.what();
    }
    ::rmdir(folder.c_str());
    return why;
}

}  // namespace

std::string enterPrivateMounts() {
    // Both ids are read before unshare: in a new user namespace without a map they would read as
    // the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return failure() = lastError("unshare(CLONE_NEWNS)");
    } else {
        // A new user namespace gives an ordinary user the right to mount inside it. The kernel
        // refuses this step to a process with more than one thread, so it must come before any
        // thread is started.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failure() = lastError("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        // The order matters: an unprivileged process may write gid_map only after setgroups is
        // denied. For user 1000 the uid map reads "0 1000 1", which makes that one user root
        // inside.
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return failure() = "cannot map the user into its namespace";
    }
    // Mounts made from here on must not spread back to the system's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure() = lastError("mount --make-rprivate /");
    return failure() = probeMounts();
}

const std::string& privateMountsFailure() { return failure(); }

ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    // Read before the bind mount, from the mount that the folder lies on.
    const unsigned long flags = keptFlags(folder_);
    check(::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr),
          "bind mount " + folder_.string());
    // A second step is needed because a plain bind ignores the read-only flag. With MS_BIND the
    // remount changes this one mount and leaves the file system beneath it writable elsewhere.
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | flags, nullptr) != 0) {
        // The destructor does not run for a constructor that throws, so the bind is undone here,
        // with errno saved first because umount2 may change it.
        const int error = errno;
        ::umount2(folder_.c_str(), MNT_DETACH);
        throw std::system_error(error, std::generic_category(), "read-only remount " + folder_.string());
    }
}

// MNT_DETACH takes the mount out of the tree even while a file on it is still open.
ReadOnlyFolder::~ReadOnlyFolder() { ::umount2(folder_.c_str(), MNT_DETACH); }

SmallDisk::SmallDisk(fs::path folder, std::uint64_t bytes) : folder_(std::move(folder)) {
    // For 64 * 1024 bytes this gives "size=65536,mode=0755". What the folder held before is hidden
    // until the destructor unmounts the disk.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    check(::mount("anshou-small-disk", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()),
          "mount a small disk on " + folder_.string());
}

SmallDisk::~SmallDisk() { ::umount2(folder_.c_str(), MNT_DETACH); }

void SmallDisk::fillUpTo(std::uint64_t left) {
    struct statvfs info {};
    check(::statvfs(folder_.c_str(), &info), "statvfs " + folder_.string());
    const std::uint64_t free = std::uint64_t(info.f_bavail) * info.f_frsize;
    // Also keeps the unsigned subtraction below from wrapping round. With 65536 bytes free and
    // 4096 to be left, the filler takes 61440.
    if (free <= left) return;
    const int fd = ::open(fillerOf(folder_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "create the filler");
    // Reserves real blocks, where merely setting the length would leave a hole that takes no
    // space. It returns its error number and does not set errno, hence result in the throw below.
    const int result = ::posix_fallocate(fd, 0, static_cast<off_t>(free - left));
    ::close(fd);
    if (result != 0) throw std::system_error(result, std::generic_category(), "fill the small disk");
}

// Does nothing when there is no filler, as after a fillUpTo that found too little free space to
// make one.
void SmallDisk::makeRoom() { fs::remove(fillerOf(folder_)); }

}  // namespace anshou::testing
