// SPDX-License-Identifier: MIT
#pragma once
// Getting a new file's bytes to the disk while the run is still writing
// them. Left alone, the system keeps them all in memory and writes them in
// one burst at the final flush; started early, the disk works alongside the
// run and the final flush has little left to do.

#include "core/disk/file_io.hpp"

#include <cstdint>

namespace anshou {

// Writeback is started for every whole step written...
inline constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
// ...and the writer waits for data this far behind it to reach the disk,
// so that neither memory nor the final flush grows with the file.
inline constexpr std::uint64_t kWritebackLag = std::uint64_t{256} << 20;

// Sets room aside on the disk for the first bytes of file without changing
// its length, so that a disk too full for them fails here, before anything
// is written: FileError(Write, ENOSPC). A file system that cannot do this
// goes without.
void reserveRoom(File& file, std::uint64_t bytes);

// sync_file_range(2) over [from, to) of fd, retried on EINTR: 0, or -1
// where the file system (or the kind of file) offers no writeback control,
// or the error the disk reported.
int syncFileRange(int fd, std::uint64_t from, std::uint64_t to, unsigned flags);

// Paces one file written front to back.
class WritebackPacer {
public:
    explicit WritebackPacer(File& file) : file_(file) {}

    // Every byte of the file before end has been written. Starts writeback
    // of the whole steps not yet started and waits for those more than
    // kWritebackLag behind end. A write error the disk reports on the way is
    // FileError(Write); a file system without this goes without.
    void wrote(std::uint64_t end);

private:
    // False when the file system does not offer it.
    bool syncRange(std::uint64_t from, std::uint64_t to, unsigned flags);

    File& file_;
    std::uint64_t started_ = 0;  // writeback started for every byte before this
    std::uint64_t waited_ = 0;   // every byte before this has reached the disk
    bool offered_ = true;
};

}  // namespace anshou
