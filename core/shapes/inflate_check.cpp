// SPDX-License-Identifier: MIT
#include "core/shapes/inflate_check.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace anshou::shapes {

// Decodes a raw deflate stream with zlib into one 32 KiB buffer that each round overwrites, so
// memory use stays fixed whatever the stream holds. Each round folds its output into the CRC-32,
// the Adler-32 and the byte count, then decides whether the stream ended, broke, ran out of input
// or reached the cap. The sums are only computed here; comparing them with stored ones is left to
// the caller.
InflateOutcome InflateRaw(std::span<const std::uint8_t> input, std::uint64_t outputCap) {
    InflateOutcome outcome;
    z_stream stream{};
    // Negative window bits make zlib expect bare deflate data, with no header to read and no
    // checksum of its own to verify.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        outcome.end = InflateOutcome::End::Capped;  // no decoder: nothing judged
        return outcome;
    }
    std::array<std::uint8_t, 32 * 1024> out;
    // The input is bounded by the prefix, well under zlib's 32-bit lengths.
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 0xFFFFFFFFu));
    for (;;) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = out.size() - stream.avail_out;
        outcome.crc32 =
            static_cast<std::uint32_t>(crc32(outcome.crc32, out.data(), static_cast<uInt>(produced)));
        outcome.adler32 =
            static_cast<std::uint32_t>(adler32(outcome.adler32, out.data(), static_cast<uInt>(produced)));
        outcome.produced += produced;
        if (status == Z_STREAM_END) {
            outcome.end = InflateOutcome::End::StreamEnd;
            break;
        }
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
            outcome.end = InflateOutcome::End::DataError;
            break;
        }
        if (status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
            outcome.end = InflateOutcome::End::Capped;  // nothing learnt either way
            break;
        }
        // Tested only after a whole round, so produced can pass outputCap by up to one buffer.
        if (outcome.produced >= outputCap) {
            outcome.end = InflateOutcome::End::Capped;
            break;
        }
        // Z_BUF_ERROR, or Z_OK with the input gone: the stream goes on past it.
        if (status == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out != 0)) {
            outcome.end = InflateOutcome::End::InputCut;
            break;
        }
    }
    outcome.consumed = input.size() - stream.avail_in;
    inflateEnd(&stream);
    return outcome;
}

}  // namespace anshou::shapes
