// SPDX-License-Identifier: MIT
#include "core/disk/released_writeback.hpp"

#include "core/disk/writeback.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <system_error>

namespace anshou {

namespace {

// The follower stays this far behind the writeback started, so that it
// seldom waits for a write the disk has only just been given.
constexpr std::uint64_t kFollowBehind = 4 * kWritebackStep;

}  // namespace

ReleasingPacer::ReleasingPacer(File& file) : file_(file) {
    try {
        follower_ = std::thread([this] { follow(); });
    } catch (const std::system_error&) {
        // No thread to be had: wrote() does the following itself.
    }
}

ReleasingPacer::~ReleasingPacer() {
    {
        const std::lock_guard guard(lock_);
        abandoned_ = true;
    }
    changed_.notify_all();
    if (follower_.joinable()) follower_.join();
}

std::uint64_t ReleasingPacer::goal() const {
    if (finishing_) return written_;
    return begun_ > kFollowBehind ? begun_ - kFollowBehind : 0;
}

int ReleasingPacer::release(std::uint64_t from, std::uint64_t to) const {
    const int fd = file_.descriptor();
    const int outcome = syncFileRange(
        fd, from, to, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    // Only pages already on the disk leave the cache; the advice is free to
    // do nothing, and what it leaves is freed at the deletion as before.
    if (outcome == 0)
        (void)::posix_fadvise(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                              POSIX_FADV_DONTNEED);
    return outcome;
}

bool ReleasingPacer::settle(int outcome, std::uint64_t to) {
    if (outcome == 0) {
        released_ = to;
        return true;
    }
    // An error seen here is not seen again by the final flush.
    if (outcome > 0) error_ = outcome;
    ended_ = true;
    return false;
}

void ReleasingPacer::follow() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return abandoned_ || finishing_ || goal() > released_; });
        if (abandoned_) break;
        const std::uint64_t goal = this->goal();
        if (goal <= released_) {
            if (finishing_) break;
            continue;
        }
        const std::uint64_t from = released_;
        const std::uint64_t to = std::min(goal, from + kWritebackStep);
        guard.unlock();
        const int outcome = release(from, to);
        guard.lock();
        const bool goOn = settle(outcome, to);
        changed_.notify_all();
        if (!goOn) return;
    }
    ended_ = true;
    changed_.notify_all();
}

void ReleasingPacer::throwIfFailed() {
    if (error_ == 0) return;
    FileError failure(FileOp::Write, file_.path(), error_);
    // What the disk is known to hold; past it a write may have failed.
    failure.setBytesDone(released_);
    throw failure;
}

void ReleasingPacer::wrote(std::uint64_t end) {
    std::unique_lock guard(lock_);
    throwIfFailed();
    written_ = end;
    if (!offered_ || ended_ || end < started_ + kWritebackStep) return;
    guard.unlock();
    const std::uint64_t upTo = end - end % kWritebackStep;
    const int outcome = syncFileRange(file_.descriptor(), started_, upTo, SYNC_FILE_RANGE_WRITE);
    started_ = upTo;
    offered_ = outcome == 0;
    guard.lock();
    if (outcome > 0) error_ = outcome;
    throwIfFailed();
    if (!offered_) {
        ended_ = true;
        changed_.notify_all();
        return;
    }
    begun_ = upTo;
    if (!follower_.joinable()) {
        // Followed here, kWritebackLag behind, as WritebackPacer waits.
        while (!ended_ && released_ + kWritebackLag < upTo) {
            const std::uint64_t to = std::min(upTo - kWritebackLag, released_ + kWritebackStep);
            settle(release(released_, to), to);
        }
        throwIfFailed();
        return;
    }
    changed_.notify_all();
    changed_.wait(guard, [&] { return ended_ || released_ + kWritebackLag >= upTo; });
    throwIfFailed();
}

void ReleasingPacer::finish() {
    std::unique_lock guard(lock_);
    throwIfFailed();
    if (!offered_) return;
    finishing_ = true;
    if (follower_.joinable()) {
        changed_.notify_all();
        changed_.wait(guard, [this] { return ended_; });
    } else {
        while (!ended_ && released_ < written_) {
            const std::uint64_t to = std::min(written_, released_ + kWritebackStep);
            settle(release(released_, to), to);
        }
    }
    throwIfFailed();
}

}  // namespace anshou
