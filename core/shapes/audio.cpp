// SPDX-License-Identifier: MIT
#include "core/shapes/audio.hpp"

#include <algorithm>
#include <array>

namespace anshou::shapes {

namespace {

// Ogg's CRC: polynomial 0x04C11DB7, most significant bit first, no
// reflection, starting from zero.
std::uint32_t oggCrc(Bytes bytes, std::uint64_t crcAt) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::uint64_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = (i >= crcAt && i < crcAt + 4) ? 0 : bytes[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

std::uint8_t crc8(Bytes bytes) {
    std::uint8_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80) ? std::uint8_t(crc << 1 ^ 0x07) : std::uint8_t(crc << 1);
    }
    return crc;
}

std::uint16_t crc16(Bytes bytes) {
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint16_t r = std::uint16_t(i << 8);
            for (int k = 0; k < 8; ++k)
                r = (r & 0x8000) ? std::uint16_t(r << 1 ^ 0x8005) : std::uint16_t(r << 1);
            t[i] = r;
        }
        return t;
    }();
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) crc = std::uint16_t(crc << 8) ^ table[((crc >> 8) ^ byte) & 0xFF];
    return crc;
}

bool isChunkId(Bytes id) {
    for (const std::uint8_t c : id)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

bool AnnouncesOgg(Bytes prefix) { return startsWith(prefix, "OggS") && has(prefix, 4, 1) && prefix[4] == 0; }

Fit ValidateOgg(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    std::uint64_t at = 0;
    bool checked = false;
    while (has(bytes, at, 27)) {
        if (!startsWith(bytes, "OggS", at) || bytes[at + 4] != 0 || bytes[at + 5] > 7) return Fit::DoesNotFit;
        // The first page opens its stream and no other page of that stream
        // may; the flags say so.
        if (at == 0 && !(bytes[at + 5] & 2)) return Fit::DoesNotFit;
        const unsigned segments = bytes[at + 26];
        if (!has(bytes, at + 27, segments)) break;
        std::uint64_t length = 27 + segments;
        for (unsigned s = 0; s < segments; ++s) length += bytes[at + 27 + s];
        // The first page holds the stream's first header and is whole in any
        // file that plays; a later one may run past the end of a file cut short.
        if (at + length > file.size())
            return at == 0 ? Fit::DoesNotFit : checked ? Fit::Fits : Fit::CannotTell;
        if (!has(bytes, at, length)) break;
        if (oggCrc(bytes.subspan(at, length), 22) != *le32(bytes, at + 22)) return Fit::DoesNotFit;
        checked = true;
        at += length;
    }
    if (!checked && has(bytes, 0, 4) && !startsWith(bytes, "OggS")) return Fit::DoesNotFit;
    return checked ? Fit::Fits : Fit::CannotTell;
}

bool AnnouncesFlac(Bytes prefix) { return startsWith(prefix, "fLaC"); }

namespace {

// The length of the frame header at at, its CRC-8 included, when one
// stands there; 0 otherwise.
std::uint64_t flacFrameHeader(Bytes bytes, std::uint64_t at) {
    if (!has(bytes, at, 5) || bytes[at] != 0xFF || (bytes[at + 1] & 0xFE) != 0xF8) return 0;
    const unsigned blockCode = bytes[at + 2] >> 4, rateCode = bytes[at + 2] & 15;
    const unsigned channels = bytes[at + 3] >> 4, depth = (bytes[at + 3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channels > 10 || depth == 3 || depth == 7 || (bytes[at + 3] & 1))
        return 0;
    // The frame or sample number, coded as UTF-8 is, up to 7 bytes.
    const std::uint8_t lead = bytes[at + 4];
    unsigned numberLength = 1;
    if (lead >= 0x80) {
        numberLength = 0;
        for (std::uint8_t b = lead; b & 0x80; b = std::uint8_t(b << 1)) ++numberLength;
        if (numberLength < 2 || numberLength > 7) return 0;
    }
    std::uint64_t length = 4 + numberLength;
    if (blockCode == 6) length += 1;
    if (blockCode == 7) length += 2;
    if (rateCode == 12) length += 1;
    if (rateCode == 13 || rateCode == 14) length += 2;
    if (!has(bytes, at, length + 1) || crc8(bytes.subspan(at, length)) != bytes[at + length]) return 0;
    return length + 1;
}

}  // namespace

Fit ValidateFlac(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 8)) return Fit::CannotTell;
    if (!AnnouncesFlac(bytes)) return Fit::DoesNotFit;
    // Metadata blocks: the stream info first and only there, 34 bytes; the
    // last block flagged.
    std::uint64_t at = 4;
    std::uint32_t maxFrame = 0;
    for (bool first = true;; first = false) {
        if (!has(bytes, at, 4)) return Fit::Fits;
        const unsigned type = bytes[at] & 0x7F;
        const bool last = bytes[at] & 0x80;
        const std::uint32_t length =
            std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (first != (type == 0) || type == 127 || (type == 0 && length != 34)) return Fit::DoesNotFit;
        if (at + 4 + length > file.size()) return Fit::DoesNotFit;
        if (type == 0 && has(bytes, at + 4, 34)) {
            const Bytes info = bytes.subspan(at + 4, 34);
            const unsigned minBlock = *be16(info, 0), maxBlock = *be16(info, 2);
            const std::uint32_t rate = *be32(info, 10) >> 12;
            const unsigned channels = ((info[12] >> 1) & 7) + 1;
            if (minBlock < 16 || maxBlock < minBlock || rate == 0 || rate > 655350 || channels > 8)
                return Fit::DoesNotFit;
            const std::uint32_t minFrame =
                std::uint32_t(info[4]) << 16 | std::uint32_t(info[5]) << 8 | info[6];
            maxFrame = std::uint32_t(info[7]) << 16 | std::uint32_t(info[8]) << 8 | info[9];
            // No frame is longer than its samples stored verbatim (a side
            // channel takes one bit more) with its headers; 0 is unknown.
            const unsigned depth = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
            const std::uint64_t verbatim =
                std::uint64_t(maxBlock) * channels * (depth + 1) / 8 + 16 + 2 * channels;
            if ((minFrame != 0 && maxFrame != 0 && minFrame > maxFrame) || maxFrame > verbatim)
                return Fit::DoesNotFit;
        }
        at += 4 + length;
        if (last) break;
    }
    // Frames: a sync code and a header with its CRC-8, then the frame, whose
    // CRC-16 ends it. Its length is not written down, so the frame runs to
    // the next header whose CRC-16 closes it.
    if (!has(bytes, at, 2)) return Fit::Fits;
    if (flacFrameHeader(bytes, at) == 0) return has(bytes, at, 24) ? Fit::DoesNotFit : Fit::Fits;
    std::uint64_t frameStart = at;
    bool checked = false;
    for (std::uint64_t i = frameStart + 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || flacFrameHeader(bytes, i) == 0) continue;
        const Bytes frame = bytes.subspan(frameStart, i - frameStart);
        if (frame.size() < 2 || crc16(frame.first(frame.size() - 2)) != *be16(frame, frame.size() - 2))
            continue;
        checked = true;
        frameStart = i;
    }
    // A frame longer than the stream says any frame is: its end was broken.
    // A tag may follow the last frame of a whole file: ID3's 128 bytes, or a
    // few KiB after frames that checked out.
    const std::uint64_t open = bytes.size() - frameStart;
    const bool whole = bytes.size() == file.size();
    const std::uint64_t slack = !whole ? 16 : checked ? 8 * 1024 : 256;
    if (maxFrame != 0 && open > std::uint64_t(maxFrame) + slack) return Fit::DoesNotFit;
    return checked ? Fit::Fits : Fit::CannotTell;
}

bool AnnouncesWav(Bytes prefix) { return startsWith(prefix, "RIFF") && startsWith(prefix, "WAVE", 8); }

Fit ValidateWav(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 12)) return Fit::CannotTell;
    if (!AnnouncesWav(bytes)) return Fit::DoesNotFit;
    const std::uint64_t riffEnd = std::uint64_t(*le32(bytes, 4)) + 8;
    // Writers round the size up to an even length; some leave data after it.
    if (riffEnd > file.size() + 1) return Fit::DoesNotFit;
    std::uint64_t at = 12;
    bool format = false;
    while (has(bytes, at, 8)) {
        const Bytes id = bytes.subspan(at, 4);
        const std::uint64_t length = *le32(bytes, at + 4);
        if (!isChunkId(id)) return Fit::DoesNotFit;
        if (at + 8 + length > riffEnd + 1) return Fit::DoesNotFit;
        if (startsWith(bytes, "fmt ", at)) {
            if (length < 16 || !has(bytes, at + 8, 16))
                return length < 16 ? Fit::DoesNotFit : Fit::CannotTell;
            const Bytes f = bytes.subspan(at + 8, 16);
            const unsigned tag = *le16(f, 0), channels = *le16(f, 2), align = *le16(f, 12),
                           bitsPerSample = *le16(f, 14);
            const std::uint32_t rate = *le32(f, 4), byteRate = *le32(f, 8);
            if (channels == 0 || rate == 0 || align == 0) return Fit::DoesNotFit;
            // Plain samples: the rates and the block follow from each other.
            if (tag == 1 || tag == 3 || tag == 0xFFFE) {
                if (bitsPerSample == 0 || align != channels * ((bitsPerSample + 7) / 8))
                    return Fit::DoesNotFit;
                if (byteRate != rate * align) return Fit::DoesNotFit;
            }
            format = true;
        } else if (startsWith(bytes, "data", at) && !format) {
            return Fit::DoesNotFit;  // the samples cannot be read before their format
        }
        at += 8 + length + (length & 1);
    }
    return format ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
