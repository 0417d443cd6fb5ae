// SPDX-License-Identifier: MIT
#include "core/shapes/xz.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/file_ends.hpp"

#include <lzma.h>

#include <array>
#include <vector>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::size_t kHeader = 12, kFooter = 12;
// The end read: the footer and, for all but huge archives, the index.
constexpr std::size_t kEndRead = 4096;
// Decoded bytes before the check stops: LZMA is slow to decode, and the
// first few hundred KiB tell.
constexpr std::uint64_t kOutputCap = 128 * 1024;
// Enough for the dictionary of any preset (xz -9e: 64 MiB), which liblzma
// reserves but only touches as far as it decodes.
constexpr std::uint64_t kMemoryLimit = 256ull * 1024 * 1024;

bool HasMagic(Bytes p) {
    return HasText(p, 0,
                   "\xFD"
                   "7zXZ") &&
           p.size() >= 6 && p[5] == 0;
}

enum class Judged { Holds, Broken, Unknown };

// The footer, after any stream padding, and the index it points back to.
Judged CheckEnd(DecodedFile& file) {
    std::vector<std::uint8_t> buffer;
    // Read: the end of the file, its stream footer and index.
    Bytes tail = LastBytes(file, kEndRead, buffer);
    const std::uint64_t tailStart = file.size() - tail.size();
    // Stream padding: zeros in groups of four.
    while (tail.size() >= kFooter + 4 && Le32(tail, tail.size() - 4) == 0) tail = tail.first(tail.size() - 4);
    if (tail.size() < kFooter) return Judged::Unknown;
    const Bytes footer = tail.last(kFooter);
    if (!HasText(footer, 10, "YZ")) return Judged::Broken;
    if (Crc32(footer.subspan(4, 6)) != Le32(footer, 0)) return Judged::Broken;
    if (footer[8] != 0 || (footer[9] & 0xF0) != 0) return Judged::Broken;
    const std::uint64_t indexSize = (std::uint64_t{Le32(footer, 4)} + 1) * 4;
    const std::uint64_t footerOffset = tailStart + tail.size() - kFooter;
    if (indexSize + kHeader > footerOffset) return Judged::Broken;  // an index before the stream starts
    if (indexSize > tail.size() - kFooter) return Judged::Holds;    // an index too large to read here
    const Bytes index = tail.subspan(tail.size() - kFooter - indexSize, indexSize);
    if (index[0] != 0) return Judged::Broken;
    if (Crc32(index.first(indexSize - 4)) != Le32(index, indexSize - 4)) return Judged::Broken;
    return Judged::Holds;
}

Fit Decode(Bytes p, bool whole) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, kMemoryLimit, LZMA_CONCATENATED) != LZMA_OK) return Fit::CannotTell;
    std::array<std::uint8_t, 64 * 1024> out;
    stream.next_in = p.data();
    stream.avail_in = p.size();
    std::uint64_t produced = 0;
    Fit fit = Fit::Fits;
    for (;;) {
        stream.next_out = out.data();
        stream.avail_out = out.size();
        const lzma_ret status = lzma_code(&stream, whole && stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        produced += out.size() - stream.avail_out;
        if (status == LZMA_STREAM_END) break;
        if (status == LZMA_DATA_ERROR || status == LZMA_FORMAT_ERROR) {
            fit = Fit::DoesNotFit;
            break;
        }
        if (status != LZMA_OK) {
            // LZMA_BUF_ERROR: the input ended inside the stream; a whole
            // file cut so was damaged before it was encoded. A filter this
            // liblzma lacks, or memory, leaves it open.
            fit = status == LZMA_BUF_ERROR && !whole ? Fit::Fits : Fit::CannotTell;
            break;
        }
        if (produced >= kOutputCap) break;
        if (stream.avail_in == 0 && stream.avail_out != 0 && !whole) break;  // the prefix decoded
    }
    lzma_end(&stream);
    return fit;
}

}  // namespace

bool XzAnnounces(std::span<const std::uint8_t> prefix) { return HasMagic(prefix); }

Fit ValidateXz(DecodedFile& file) {
    const Bytes p = file.prefix();
    if (p.size() < kHeader) return Fit::CannotTell;
    if (!HasMagic(p)) return Fit::DoesNotFit;
    if (p[6] != 0 || (p[7] & 0xF0) != 0 || Crc32(p.subspan(6, 2)) != Le32(p, 8)) return Fit::DoesNotFit;
    if (CheckEnd(file) == Judged::Broken) return Fit::DoesNotFit;
    return Decode(p, p.size() == file.size());
}

}  // namespace anshou::shapes
