// SPDX-License-Identifier: MIT
#include "core/shapes/gif.hpp"

#include <array>

namespace anshou::shapes {

namespace {

enum class Walk { Ok, Broken, Cut };

// Reads sub-blocks (a length byte, then that many bytes) up to the empty one.
class SubBlocks {
public:
    SubBlocks(Bytes bytes, std::uint64_t at) : bytes_(bytes), at_(at) {}
    // The next data byte; false at the block terminator or the end of bytes.
    bool next(std::uint8_t& byte) {
        while (left_ == 0) {
            if (at_ >= bytes_.size()) {
                cut_ = true;
                return false;
            }
            left_ = bytes_[at_++];
            if (left_ == 0) return false;
        }
        if (at_ >= bytes_.size()) {
            cut_ = true;
            return false;
        }
        --left_;
        byte = bytes_[at_++];
        return true;
    }
    // Skips what is left of the blocks; returns where they end.
    std::uint64_t finish() {
        std::uint8_t ignored;
        while (next(ignored)) {
        }
        return at_;
    }
    bool cut() const { return cut_; }

private:
    Bytes bytes_;
    std::uint64_t at_;
    std::uint32_t left_ = 0;
    bool cut_ = false;
};

// Decodes the LZW codes of one image far enough to see that each names a
// code already defined (or the one about to be), and that the codes give as
// many pixels as the image has, once the end code comes.
Walk checkLzw(SubBlocks& blocks, unsigned minimumCodeSize, std::uint64_t pixels) {
    std::array<std::uint32_t, 4096> lengths{};  // how many pixels each code stands for
    std::uint64_t decoded = 0;
    std::uint32_t previous = 0;
    const std::uint32_t clear = 1u << minimumCodeSize;
    const std::uint32_t end = clear + 1;
    unsigned width = minimumCodeSize + 1;
    std::uint32_t next = clear + 2;
    bool afterClear = true;
    std::uint32_t buffer = 0;
    unsigned bits = 0;
    for (;;) {
        while (bits < width) {
            std::uint8_t byte;
            if (!blocks.next(byte))
                return blocks.cut() ? Walk::Cut : Walk::Ok;  // data ended without an end code
            buffer |= std::uint32_t(byte) << bits;
            bits += 8;
        }
        const std::uint32_t code = buffer & ((1u << width) - 1);
        buffer >>= width;
        bits -= width;
        if (code == clear) {
            width = minimumCodeSize + 1;
            next = clear + 2;
            afterClear = true;
            continue;
        }
        if (code == end) return decoded == pixels ? Walk::Ok : Walk::Broken;
        if (afterClear) {
            if (code >= clear) return Walk::Broken;  // the first code is a colour
            afterClear = false;
            decoded += 1;
            previous = code;
            continue;
        }
        if (code > next) return Walk::Broken;
        const auto pixelsOf = [&](std::uint32_t c) { return c < clear ? 1u : lengths[c]; };
        decoded += code == next ? pixelsOf(previous) + 1 : pixelsOf(code);
        if (next < 4096) {
            lengths[next] = pixelsOf(previous) + 1;
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
        previous = code;
    }
}

}  // namespace

bool AnnouncesGif(Bytes prefix) { return startsWith(prefix, "GIF87a") || startsWith(prefix, "GIF89a"); }

Fit ValidateGif(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 13)) return Fit::CannotTell;
    if (!AnnouncesGif(bytes)) return Fit::DoesNotFit;
    std::uint64_t at = 13;
    if (bytes[10] & 0x80) at += 3u * (2u << (bytes[10] & 7));
    bool checked = false;
    while (at < bytes.size()) {
        const std::uint8_t introducer = bytes[at++];
        if (introducer == 0x3B) return Fit::Fits;  // the trailer
        if (introducer == 0x21) {
            if (at >= bytes.size()) break;
            // Any extension may follow; two have blocks of a fixed size: the
            // graphic control (4 bytes, then the terminator) and the
            // application's name (11 bytes).
            const std::uint8_t label = bytes[at++];
            if (label == 0xF9 && has(bytes, at, 6) && (bytes[at] != 4 || bytes[at + 5] != 0))
                return Fit::DoesNotFit;
            if (label == 0xFF && has(bytes, at, 1) && bytes[at] != 11) return Fit::DoesNotFit;
            SubBlocks blocks(bytes, at);
            at = blocks.finish();
            if (blocks.cut()) break;
            continue;
        }
        if (introducer != 0x2C) return Fit::DoesNotFit;
        if (!has(bytes, at, 9)) break;
        const std::uint8_t flags = bytes[at + 8];
        const std::uint64_t pixels = std::uint64_t(*le16(bytes, at + 4)) * *le16(bytes, at + 6);
        at += 9;
        if (flags & 0x80) at += 3u * (2u << (flags & 7));
        if (at >= bytes.size()) break;
        const unsigned minimumCodeSize = bytes[at++];
        if (minimumCodeSize < 2 || minimumCodeSize > 8) return Fit::DoesNotFit;
        SubBlocks blocks(bytes, at);
        const Walk walk = checkLzw(blocks, minimumCodeSize, pixels);
        if (walk == Walk::Broken) return Fit::DoesNotFit;
        if (walk == Walk::Cut) return checked || at > 13 ? Fit::Fits : Fit::CannotTell;
        checked = true;
        at = blocks.finish();
        if (blocks.cut()) break;
    }
    // The whole file was read and its blocks ran past its end before any
    // picture: a GIF holds at least one, so these bytes are none.
    if (bytes.size() == file.size() && !checked) return Fit::DoesNotFit;
    return checked ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
