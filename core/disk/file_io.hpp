// SPDX-License-Identifier: MIT
#pragma once
// Block-wise file access on POSIX descriptors, with 64-bit sizes and errors
// that keep the path, the operation and the system's error code, so the
// windows can tell the user exactly what went wrong.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace anshou {

enum class FileOp {
    Open,
    Create,
    Read,
    Write,
    Sync,
    Close,
    Delete,
    Rename,
    Inspect,
    // The file changed (size, modification or change time) while it was read:
    // what was made of it matches no version of it. errorCode() is 0.
    Changed,
    // The new files are in place, but the flush that makes that durable
    // failed: a crash now may still bring back the earlier ones.
    InPlaceUnconfirmed,
};

class FileError : public std::runtime_error {
public:
    FileError(FileOp op, std::filesystem::path path, int errorCode);

    FileOp op() const noexcept { return op_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    // errno value of the failed call.
    int errorCode() const noexcept { return errorCode_; }

    // Working files the failed run could not remove; the user may delete them.
    const std::vector<std::filesystem::path>& leftBehind() const noexcept { return leftBehind_; }
    void addLeftBehind(std::filesystem::path path) { leftBehind_.push_back(std::move(path)); }
    // How many bytes a run that overwrites a file had overwritten (and
    // flushed) before it failed, where that counts.
    std::optional<std::uint64_t> bytesDone() const noexcept { return bytesDone_; }
    void setBytesDone(std::uint64_t bytes) noexcept { bytesDone_ = bytes; }
    // For a failed File::write: how many of its bytes went out first.
    std::size_t partialWrite() const noexcept { return partialWrite_; }
    void setPartialWrite(std::size_t bytes) noexcept { partialWrite_ = bytes; }

private:
    FileOp op_;
    std::filesystem::path path_;
    int errorCode_;
    std::vector<std::filesystem::path> leftBehind_;
    std::optional<std::uint64_t> bytesDone_;
    std::size_t partialWrite_ = 0;
};

// What tells that a file changed while it was read: its length and its
// modification and change times.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// One open file. Reads and writes are sequential from the start; every call
// moves whole blocks and retries interrupted or partial transfers.
class File {
public:
    enum class Mode {
        // Existing regular file, read only; a link to one is followed. Any
        // other kind (a device, a pipe, a socket) fails with ENOTSUP: it may
        // never end, or never answer.
        Read,
        ReadWriteCreate,  // read and write, created empty when missing, never truncated
        CreateNew,        // write, must not exist yet (O_EXCL)
        // Existing file, read and write, never created; a symbolic link at
        // the path itself fails with ELOOP instead of being followed.
        ReadWriteExistingNoFollow,
    };

    File() = default;
    static File open(const std::filesystem::path& path, Mode mode);
    // Takes over an open descriptor; errors name nameForErrors.
    static File adopt(int fd, std::filesystem::path nameForErrors) {
        return File(fd, std::move(nameForErrors));
    }

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();  // closes silently; call close() to see errors

    int descriptor() const noexcept { return fd_; }
    const std::filesystem::path& path() const noexcept { return path_; }

    // Current length in bytes.
    std::int64_t size() const;
    // The file's status as the system reports it now.
    struct stat status() const;
    FileStamp stamp() const;
    // Throws FileError(Changed) when the file's stamp is no longer the one given.
    void checkUnchangedSince(const FileStamp& before) const;
    // Fills as much of buffer as the file still holds; fewer bytes only at the end.
    std::size_t read(std::span<std::uint8_t> buffer);
    // Writes every byte or throws; the error's partialWrite() is how many of
    // these bytes were written.
    void write(std::span<const std::uint8_t> bytes);
    // Flushes the file's data to the disk (fdatasync).
    void sync();
    void close();

private:
    File(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
};

// Deletes a file; a missing file is an error (ENOENT).
void removeFile(const std::filesystem::path& path);
// Makes a rename or delete inside the directory durable.
void syncDirectory(const std::filesystem::path& directory);
// Whether path leads to a folder (through links); false when it does not or
// the system cannot say.
bool isFolder(const std::filesystem::path& path);
// The directory that holds path ("." for a bare file name).
std::filesystem::path parentDirectory(const std::filesystem::path& path);

// Block size used for all streaming file work.
inline constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace anshou
