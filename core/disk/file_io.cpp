// SPDX-License-Identifier: MIT
#include "core/disk/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace anshou {

namespace {

// Wraps POSIX descriptor calls so that a failure becomes a FileError holding the operation, the
// path and the errno value, with a message built from them. File::open picks flags by mode, hands
// the descriptor to a File and only then checks what was opened. Reads and writes then loop until
// the span is done, moving the descriptor's own offset along. A caller takes stamp() before
// reading and passes it to checkUnchangedSince() afterwards. The free functions work on paths, and
// isFolder alone answers false instead of throwing.
std::string describe(FileOp op, const std::filesystem::path& path, int errorCode) {
    if (op == FileOp::Changed) return path.string() + " changed while it was read";
    if (op == FileOp::InPlaceUnconfirmed)
        return path.string() +
               " is in place, but could not be confirmed on disk: " + std::strerror(errorCode);
    // Indexed by the FileOp value, so the order must match the enum: Open is 0 and Inspect is 8.
    // Changed and InPlaceUnconfirmed lie past the end and must return before this point.
    static const char* const names[] = {"open",  "create", "read",   "write",  "sync",
                                        "close", "delete", "rename", "inspect"};
    return std::string("cannot ") + names[static_cast<int>(op)] + " " + path.string() + ": " +
           std::strerror(errorCode);
}

}  // namespace

// The base class is initialised first, so describe reads path before it is moved into path_.
FileError::FileError(FileOp op, std::filesystem::path path, int errorCode)
    : std::runtime_error(describe(op, path, errorCode)),
      op_(op),
      path_(std::move(path)),
      errorCode_(errorCode) {}

File File::open(const std::filesystem::path& path, Mode mode) {
    int flags = O_CLOEXEC;
    FileOp op = FileOp::Open;
    switch (mode) {
        // A named pipe would hold the open until a writer comes, perhaps never.
        case Mode::Read:
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case Mode::ReadWriteCreate:
            flags |= O_RDWR | O_CREAT;
            break;
        case Mode::CreateNew:
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            op = FileOp::Create;
            break;
        // A device may wait in open; what is opened is checked before any use.
        case Mode::ReadWriteExistingNoFollow:
            flags |= O_RDWR | O_NOFOLLOW | O_NONBLOCK;
            break;
    }
    int fd;
    do {
        // The umask narrows 0666, which counts only when O_CREAT makes the file.
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError(op, path, errno);
    // From here the File owns the descriptor, so a throw from the checks below closes it.
    File file(fd, path);
    // Reads wait for data as usual; only the open must not.
    if (flags & O_NONBLOCK) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError(FileOp::Inspect, path, errno);
    // A directory opens for reading on POSIX; it is never a file we can use.
    if (S_ISDIR(st.st_mode)) throw FileError(op, path, EISDIR);
    // Read to its end, a device such as /dev/zero or a pipe fed without end
    // would never stop, and an idle pipe would hold the read for good.
    if (mode == Mode::Read && !S_ISREG(st.st_mode)) throw FileError(op, path, ENOTSUP);
    return file;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and lose it.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError(FileOp::Inspect, path_, errno);
    return static_cast<std::int64_t>(st.st_size);
}

FileStamp File::stamp() const {
    // One fstat supplies all the fields, so they describe the same moment.
    const struct stat st = status();
    return {static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}

void File::checkUnchangedSince(const FileStamp& before) const {
    if (!(stamp() == before)) throw FileError(FileOp::Changed, path_, 0);
}

struct stat File::status() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError(FileOp::Inspect, path_, errno);
    return st;
}

std::size_t File::read(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    // With a 1048576-byte buffer and 1500000 bytes left, one call returns 1048576 and the next
    // 451424, even if the system delivers them in pieces.
    while (done < buffer.size()) {
        ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(FileOp::Read, path_, errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FileError error(FileOp::Write, path_, errno);
            // If 4096 bytes went out before the disk filled up, the error carries 4096, and the
            // file offset has moved by as much.
            error.setPartialWrite(done);
            throw error;
        }
        // A zero return sets no errno, so EIO stands in; retrying could loop for ever.
        if (n == 0) {
            FileError error(FileOp::Write, path_, EIO);
            error.setPartialWrite(done);
            throw error;
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::sync() {
    if (::fdatasync(fd_) != 0) throw FileError(FileOp::Sync, path_, errno);
}

void File::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    // Cleared before the call, so that neither the destructor nor a second close() touches a
    // number the system may have reused.
    fd_ = -1;
    // POSIX leaves the descriptor closed even when close reports an error.
    if (::close(fd) != 0 && errno != EINTR) throw FileError(FileOp::Close, path_, errno);
}

void removeFile(const std::filesystem::path& path) {
    // unlink removes a symbolic link itself, not its target.
    if (::unlink(path.c_str()) != 0) throw FileError(FileOp::Delete, path, errno);
}

bool isFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::filesystem::path parentDirectory(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    // "a/b.txt" gives "a", while "b.txt" has an empty parent, which could not be opened as a
    // directory.
    return parent.empty() ? std::filesystem::path(".") : parent;
}

void syncDirectory(const std::filesystem::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw FileError(FileOp::Sync, directory, errno);
    int rc = ::fsync(fd);
    // Saved at once, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    // EINVAL means the file system cannot flush a directory, which is accepted.
    if (rc != 0 && err != EINVAL) throw FileError(FileOp::Sync, directory, err);
}

}  // namespace anshou
