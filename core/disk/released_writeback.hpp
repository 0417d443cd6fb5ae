// SPDX-License-Identifier: MIT
#pragma once
// Writeback for a file written front to back whose bytes nobody reads again
// (zeros written over a file about to be deleted). A thread of its own
// follows the writer: it waits for each step to reach the disk and drops it
// from the page cache, so that memory stays flat and the deletion finds no
// pages left to free, work that would otherwise hold up the deletion
// itself. The writer meanwhile only starts writeback, as WritebackPacer does.

#include "core/disk/file_io.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace anshou {

class ReleasingPacer {
public:
    explicit ReleasingPacer(File& file);
    // Stops the follower (after the step it is on) and waits for it.
    ~ReleasingPacer();
    ReleasingPacer(const ReleasingPacer&) = delete;
    ReleasingPacer& operator=(const ReleasingPacer&) = delete;

    // Every byte of the file from the last end given up to end has been
    // written (positions only grow; what lies between is a hole). Starts
    // writeback of the whole steps not yet started and waits while the
    // follower is more than kWritebackLag behind. A write error the disk
    // reported meanwhile is FileError(Write), its bytesDone() the bytes
    // known to be on the disk; a file system without writeback control goes
    // without.
    void wrote(std::uint64_t end);
    // Waits until every byte given has reached the disk and left the cache,
    // or throws FileError(Write) as wrote() does.
    void finish();

private:
    void follow();
    // Up to where the follower may go now; under lock_.
    std::uint64_t goal() const;
    // Waits for [from, to) to reach the disk and drops it from the cache;
    // 0, or the disk's error, or -1 where the file system cannot.
    int release(std::uint64_t from, std::uint64_t to) const;
    // Records what release() said; under lock_. False once following ends.
    bool settle(int outcome, std::uint64_t to);
    void throwIfFailed();

    File& file_;
    std::uint64_t started_ = 0;  // writeback started for every byte before this (writer only)
    bool offered_ = true;        // the file system controls writeback (writer only)

    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;   // the last end given
    std::uint64_t begun_ = 0;     // started_, as the follower sees it
    std::uint64_t released_ = 0;  // every byte before this is on the disk and out of the cache
    bool finishing_ = false;      // follow up to written_, then end
    bool abandoned_ = false;      // end at once
    bool ended_ = false;          // the follower stopped following
    int error_ = 0;
    std::thread follower_;  // not started where no thread could be made: the writer follows itself
};

}  // namespace anshou
