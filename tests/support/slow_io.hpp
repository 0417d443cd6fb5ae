// SPDX-License-Identifier: MIT
#pragma once
// Makes the tool's own reads and writes of one chosen file slow, so that a
// window test can watch a run that lasts seconds on a file of a few MiB.
// The test executable is linked with --wrap for read, write, fsync and
// fdatasync (see
// anshou_slow_io in tests/CMakeLists.txt): only calls from our static
// libraries are redirected here; Qt and the C library keep their own.

#include <chrono>
#include <filesystem>

namespace anshou::testing {

class SlowFile {
public:
    // Every read or write call on path's file (found by its inode, so a
    // renamed or newly opened handle counts too) first sleeps for pause.
    SlowFile(const std::filesystem::path& path, std::chrono::milliseconds pause);
    ~SlowFile();
    // A device that stops answering: from now on every call on the file
    // waits (after its pause) until release().
    void stall();
    // Only the flushes stall (fsync, fdatasync): the bytes go, the disk never confirms.
    void stallFlushes();
    bool callStalled() const;  // a call is waiting now
    void release();
    SlowFile(const SlowFile&) = delete;
    SlowFile& operator=(const SlowFile&) = delete;
};

}  // namespace anshou::testing
