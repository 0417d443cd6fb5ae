// SPDX-License-Identifier: MIT
#include "core/disk/writeback.hpp"

#include <cerrno>
#include <fcntl.h>

namespace anshou {

namespace {

// What a file system (or a kernel) says when it has no such call.
bool notOffered(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

void reserveRoom(File& file, std::uint64_t bytes) {
    // fallocate refuses a length of 0 with EINVAL, so there is nothing to ask for.
    if (bytes == 0) return;
    int rc;
    do {
        rc = ::fallocate(file.descriptor(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && !notOffered(errno)) throw FileError(FileOp::Write, file.path(), errno);
}

int syncFileRange(int fd, std::uint64_t from, std::uint64_t to, unsigned flags) {
    int rc;
    do {
        // A length of 0 means "to the end of the file" here, so callers must not pass an empty
        // range.
        rc = ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), flags);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    // Errno values are positive, so -1 cannot be mistaken for a disk error.
    return notOffered(errno) || errno == ESPIPE ? -1 : errno;
}

bool WritebackPacer::syncRange(std::uint64_t from, std::uint64_t to, unsigned flags) {
    const int outcome = syncFileRange(file_.descriptor(), from, to, flags);
    // An error seen here is not seen again by the final flush.
    if (outcome > 0) throw FileError(FileOp::Write, file_.path(), outcome);
    return outcome == 0;
}

void WritebackPacer::wrote(std::uint64_t end) {
    if (!offered_ || end < started_ + kWritebackStep) return;
    // With end at 20 MiB, upTo is 16 MiB; the last 4 MiB wait for a later call, or for the final
    // flush.
    const std::uint64_t upTo = end - end % kWritebackStep;
    offered_ = syncRange(started_, upTo, SYNC_FILE_RANGE_WRITE);
    started_ = upTo;
    // The lag is compared first because the unsigned subtraction would wrap below it. At upTo =
    // 264 MiB, behind is 8 MiB.
    if (!offered_ || upTo < kWritebackLag || upTo - kWritebackLag <= waited_) return;
    const std::uint64_t behind = upTo - kWritebackLag;
    offered_ = syncRange(waited_, behind,
                         SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    waited_ = behind;
}

}  // namespace anshou
