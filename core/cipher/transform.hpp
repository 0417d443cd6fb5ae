// SPDX-License-Identifier: MIT
#pragma once
// The byte transform: destination byte i = source byte i XOR key byte
// (i mod N), counting from 0. Applying it twice with one key gives the source.

#include "core/cipher/answer_key.hpp"
#include "core/disk/file_io.hpp"
#include "core/disk/run_control.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace anshou {

// Transforms all of source into destination, block by block. destination
// is open and empty: every output is a new working file beside its target
// (see StagedFile), which takes the target's place only once it is whole.
// The key starts at its first byte for every call. Reports the bytes read
// after each block and stops (RunCancelled) before the next one on request.
void TransformFile(File& source, File& destination, const AnswerKey& key,
                   const RunControl& control = noRunControl());

// The key repeated end to end, so that a run of bytes at any key position
// is XORed in one pass of wide operations instead of a byte and a modulo at
// a time. Read-only once built; one pattern may serve several threads.
class KeyPattern {
public:
    explicit KeyPattern(const AnswerKey& key);

    std::size_t keySize() const noexcept { return keySize_; }
    // XORs bytes in place with the key, starting at key index phase
    // (< keySize()); returns the key index for the byte after them.
    std::size_t apply(std::span<std::uint8_t> bytes, std::size_t phase) const;

private:
    std::size_t keySize_;
    std::size_t run_;                    // a whole number of keys
    std::vector<std::uint8_t> pattern_;  // run_ + keySize_ - 1 bytes
};

// The in-memory transform of one block that starts at key index phase
// (taken modulo the key size); returns the key index for the byte after it.
std::size_t transformBlock(std::span<std::uint8_t> block, const AnswerKey& key, std::size_t phase);

}  // namespace anshou
