// SPDX-License-Identifier: MIT
#include "core/cipher/transform.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace anshou {

namespace {

// Length of one key-aligned run of the pattern: small enough to stay in the
// L1 cache next to the block being transformed.
constexpr std::size_t kPatternRun = 16 * 1024;

// XORs count bytes of pattern into bytes. The inner loop has a constant trip
// count, which GCC vectorises at -O2; the tail is done byte by byte.
void xorBytes(std::uint8_t* __restrict bytes, const std::uint8_t* __restrict pattern, std::size_t count) {
    constexpr std::size_t kWidth = 64;
    std::size_t i = 0;
    for (; i + kWidth <= count; i += kWidth) {
        for (std::size_t j = 0; j < kWidth; ++j) bytes[i + j] ^= pattern[i + j];
    }
    for (; i < count; ++i) bytes[i] ^= pattern[i];
}

// Blocks passed in ring order from the reading side (read, XOR) to the
// writing side, so that reading the next block overlaps writing the last.
// Either side may fail; the first failure stops both and is kept to rethrow.
class BlockRing {
public:
    static constexpr std::size_t kBlocks = 3;

    explicit BlockRing(std::size_t blockSize) : blockSize_(blockSize) {
        for (auto& block : blocks_) block = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize);
    }

    // Reading side: the next block to fill, once the writer is done with it;
    // nothing once the writing side has failed.
    std::optional<std::span<std::uint8_t>> emptyBlock() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || filled_ - written_ < kBlocks; });
        if (failure_) return std::nullopt;
        return std::span(blocks_[filled_ % kBlocks].get(), blockSize_);
    }
    // Hands the first length bytes of the block from emptyBlock() over.
    void filled(std::size_t length) {
        {
            std::lock_guard lock(mutex_);
            lengths_[filled_ % kBlocks] = length;
            ++filled_;
        }
        changed_.notify_all();
    }
    void finish() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }

    // Writing side: the next filled block; nothing at the end or after a failure.
    std::optional<std::span<const std::uint8_t>> fullBlock() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || finished_ || written_ < filled_; });
        if (failure_ || written_ == filled_) return std::nullopt;
        return std::span<const std::uint8_t>(blocks_[written_ % kBlocks].get(), lengths_[written_ % kBlocks]);
    }
    void written() {
        {
            std::lock_guard lock(mutex_);
            ++written_;
        }
        changed_.notify_all();
    }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::move(error);
        }
        changed_.notify_all();
    }
    void rethrowFailure() {
        std::lock_guard lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    const std::size_t blockSize_;
    std::unique_ptr<std::uint8_t[]> blocks_[kBlocks];
    std::size_t lengths_[kBlocks] = {};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t filled_ = 0;   // blocks handed over by the reading side
    std::uint64_t written_ = 0;  // blocks the writing side has written
    bool finished_ = false;
    std::exception_ptr failure_;
};

// Each block goes out in writes of this size, the size the kernel's own file
// copy writes in. Larger writes make the kernel hold the new file in larger
// page-cache folios, which on a virtual machine that hands free memory back
// to its host often come from memory the host must fault in again: with
// 256 KiB or 1 MiB writes, runs three to five times slower than usual were
// common there; with 64 KiB writes they were rare, at a cost of a few more
// system calls per block.
constexpr std::size_t kWriteSize = 64 * 1024;

void writeBlocks(BlockRing& ring, File& destination) {
    try {
        while (auto block = ring.fullBlock()) {
            for (std::size_t offset = 0; offset < block->size(); offset += kWriteSize)
                destination.write(block->subspan(offset, std::min(kWriteSize, block->size() - offset)));
            ring.written();
        }
    } catch (...) {
        ring.fail(std::current_exception());
    }
}

// A key whose bytes were moved away has none left to cycle.
std::size_t checkedKeySize(const AnswerKey& key) {
    if (key.size() == 0) throw EmptyKeyError();
    return key.size();
}

}  // namespace

KeyPattern::KeyPattern(const AnswerKey& key)
    : keySize_(checkedKeySize(key)),
      run_(keySize_ * ((kPatternRun + keySize_ - 1) / keySize_)),
      pattern_(run_ + keySize_ - 1) {
    for (std::size_t i = 0; i < pattern_.size(); ++i) pattern_[i] = key[i % keySize_];
}

std::size_t KeyPattern::apply(std::span<std::uint8_t> bytes, std::size_t phase) const {
    assert(phase < keySize_);
    const std::uint8_t* keyRun = pattern_.data() + phase;
    std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    // A run is a whole number of keys, so every run starts at the same phase.
    for (; left >= run_; data += run_, left -= run_) xorBytes(data, keyRun, run_);
    xorBytes(data, keyRun, left);
    return (phase + left) % keySize_;
}

std::size_t transformBlock(std::span<std::uint8_t> block, const AnswerKey& key, std::size_t phase) {
    const KeyPattern pattern(key);
    return pattern.apply(block, phase % pattern.keySize());
}

void TransformFile(File& source, File& destination, const AnswerKey& key, const RunControl& control) {
    // Only advice: a larger read-ahead when the source is not in the cache.
    ::posix_fadvise(source.descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const KeyPattern pattern(key);
    BlockRing ring(kBlockSize);
    const auto expected = static_cast<std::uint64_t>(std::max<std::int64_t>(source.size(), 0));
    std::thread writer(writeBlocks, std::ref(ring), std::ref(destination));
    try {
        std::size_t phase = 0;
        std::uint64_t done = 0;
        while (auto block = ring.emptyBlock()) {
            control.checkStop();
            const std::size_t length = source.read(*block);
            if (length == 0) break;
            phase = pattern.apply(block->first(length), phase);
            ring.filled(length);
            done += length;
            control.report(done, expected);
            if (length < block->size()) break;  // read() stops short only at the end
        }
        ring.finish();
    } catch (...) {
        ring.fail(std::current_exception());
    }
    writer.join();
    ring.rethrowFailure();
}

}  // namespace anshou
