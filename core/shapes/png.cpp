// SPDX-License-Identifier: MIT
#include "core/shapes/png.hpp"

#include <zlib.h>

namespace anshou::shapes {

namespace {

// Walks a PNG's chunks from the signature on and stops with a verdict at the first broken one or
// at IEND. The walk gets both the bytes read and the whole size, so that running out of prefix is
// told apart from a chunk that passes the image's end.
constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

bool isChunkType(Bytes type) {
    for (const std::uint8_t c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

}  // namespace

bool AnnouncesPng(Bytes prefix) { return startsWith(prefix, kSignature); }

Fit CheckPngBytes(Bytes bytes, std::uint64_t wholeSize) {
    // Fewer than eight bytes give CannotTell, even when they already differ from the signature.
    if (!startsWith(bytes, kSignature))
        return bytes.size() < kSignature.size() ? Fit::CannotTell : Fit::DoesNotFit;
    std::uint64_t at = kSignature.size();
    bool first = true;
    bool checked = false;
    while (has(bytes, at, 8)) {
        const std::uint32_t length = *be32(bytes, at);
        const Bytes type = bytes.subspan(at + 4, 4);
        if (length > 0x7FFFFFFFu || !isChunkType(type)) return Fit::DoesNotFit;
        // Every PNG opens with its 13-byte header chunk.
        if (first && (length != 13 || !startsWith(type, "IHDR"))) return Fit::DoesNotFit;
        first = false;
        // Length, type and CRC add 12 bytes to the data: IHDR at 8 ends at 33.
        const std::uint64_t end = at + 8 + std::uint64_t(length) + 4;
        if (end > wholeSize) return Fit::CannotTell;  // a cut file, or a broken length
        if (end > bytes.size()) break;                // the rest lies beyond what was read
        const std::uint32_t stored = *be32(bytes, end - 4);
        // The CRC leaves out the length field, so IHDR's covers 17 bytes from offset 12.
        const auto computed =
            static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data() + at + 4, length + 4));
        if (stored != computed) return Fit::DoesNotFit;
        checked = true;
        if (startsWith(type, "IEND")) return Fit::Fits;
        at = end;
    }
    // One matching CRC is enough when the bytes end before IEND.
    return checked ? Fit::Fits : Fit::CannotTell;
}

Fit ValidatePng(DecodedFile& file) { return CheckPngBytes(file.prefix(), file.size()); }

}  // namespace anshou::shapes
