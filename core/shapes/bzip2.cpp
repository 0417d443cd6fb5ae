// SPDX-License-Identifier: MIT
#include "core/shapes/bzip2.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/file_ends.hpp"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::uint64_t kBlockMagic = 0x314159265359, kEndMagic = 0x177245385090;
// The end marker (48 bits), the combined CRC (32) and up to 7 bits of padding.
constexpr std::size_t kEndRead = 11;
// Decoded bytes before the check stops: a block is decoded whole before it
// gives any (up to 900 kB), and the first block or two tell.
constexpr std::uint64_t kOutputCap = 128 * 1024;
// Compressed bytes decoded: bzip2 decodes slowly (some 20 MB/s), and its
// tables and first codes, where a wrong key breaks it, come first.
constexpr std::size_t kInputCap = 32 * 1024;

bool HasHeader(Bytes p) { return HasText(p, 0, "BZh") && p.size() >= 4 && p[3] >= '1' && p[3] <= '9'; }

std::uint64_t Be48(Bytes b, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 6; ++i) value = (value << 8) | b[at + i];
    return value;
}

// The stream ends with its marker, byte-aligned only by the padding after
// the CRC: the marker is looked for at each of the eight bit offsets.
bool EndsWithMarker(Bytes tail) {
    if (tail.size() < kEndRead) return false;
    const std::size_t bits = tail.size() * 8;
    auto bitAt = [&tail](std::size_t i) { return (tail[i / 8] >> (7 - i % 8)) & 1; };
    for (std::size_t padding = 0; padding < 8; ++padding) {
        const std::size_t start = bits - padding - 32 - 48;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 48; ++i) value = (value << 1) | bitAt(start + i);
        if (value == kEndMagic) return true;
    }
    return false;
}

Fit Decode(Bytes p, bool whole) {
    std::array<char, 64 * 1024> out;
    std::uint64_t produced = 0;
    std::size_t at = 0;
    // Streams may follow one another (parallel compressors write many).
    while (at < p.size()) {
        bz_stream stream{};
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return Fit::CannotTell;
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(p.data() + at));
        stream.avail_in = static_cast<unsigned>(p.size() - at);
        int status = BZ_OK;
        for (;;) {
            stream.next_out = out.data();
            stream.avail_out = out.size();
            status = BZ2_bzDecompress(&stream);
            produced += out.size() - stream.avail_out;
            if (status != BZ_OK || produced >= kOutputCap) break;
            if (stream.avail_in == 0 && stream.avail_out != 0) break;
        }
        const std::size_t consumed = (p.size() - at) - stream.avail_in;
        BZ2_bzDecompressEnd(&stream);
        if (status == BZ_DATA_ERROR || status == BZ_DATA_ERROR_MAGIC) return Fit::DoesNotFit;
        if (status != BZ_OK && status != BZ_STREAM_END) return Fit::CannotTell;
        if (produced >= kOutputCap) return Fit::Fits;
        if (status == BZ_OK) return whole ? Fit::CannotTell : Fit::Fits;  // the input ended in a stream
        at += consumed;
        if (!HasHeader(p.subspan(at))) return Fit::Fits;  // what bzip2 ignores as trailing bytes
    }
    return Fit::Fits;
}

}  // namespace

bool Bzip2Announces(std::span<const std::uint8_t> prefix) {
    return HasHeader(prefix) && prefix.size() >= 10 &&
           (Be48(prefix, 4) == kBlockMagic || Be48(prefix, 4) == kEndMagic);
}

Fit ValidateBzip2(DecodedFile& file) {
    const Bytes p = file.prefix();
    if (p.size() < 10) return Fit::CannotTell;
    if (!Bzip2Announces(p)) return Fit::DoesNotFit;
    std::vector<std::uint8_t> buffer;
    // Read: the file's last bytes, the end marker and combined CRC.
    const Bytes tail = LastBytes(file, kEndRead, buffer);
    if (!tail.empty() && !EndsWithMarker(tail)) return Fit::DoesNotFit;
    const bool whole = p.size() == file.size() && p.size() <= kInputCap;
    return Decode(p.first(std::min(p.size(), kInputCap)), whole);
}

}  // namespace anshou::shapes
