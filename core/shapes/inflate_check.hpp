// SPDX-License-Identifier: MIT
#pragma once
// Inflates a raw deflate stream (gzip members, zip members, PDF streams once
// their two-byte zlib header is skipped) to learn whether it decodes, where
// it ends and the CRC-32 or Adler-32 of what it gives. The output is thrown
// away as it comes; past a cap the walk stops, so a highly compressed
// stream costs no more than a bounded amount of work.

#include <cstddef>
#include <cstdint>
#include <span>

namespace anshou::shapes {

// Decoded bytes one stream (and all streams of one check together) may
// yield before the check stops looking: under a millisecond of inflating.
inline constexpr std::uint64_t kInflateOutputCap = 512 * 1024;

struct InflateOutcome {
    enum class End {
        StreamEnd,  // the stream's last block ended; consumed and the sums are exact
        DataError,  // the bits are not deflate data
        InputCut,   // the input ended inside the stream
        Capped,     // the output cap was reached first
    };
    End end = End::InputCut;
    std::size_t consumed = 0;  // input bytes the stream took
    std::uint64_t produced = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t adler32 = 1;
};

// Inflates input as raw deflate; outputCap bounds the bytes produced.
InflateOutcome InflateRaw(std::span<const std::uint8_t> input, std::uint64_t outputCap);

}  // namespace anshou::shapes
