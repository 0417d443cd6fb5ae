// SPDX-License-Identifier: MIT
#include "core/shapes/jpeg.hpp"

namespace anshou::shapes {

namespace {

// Checks a JPEG by walking its marker segments in file order, testing tables and headers by their
// own rules and stepping through scan data to the next marker. The small checkers take a segment's
// body without its length and answer Ok or Broken; walkScan moves the position it shares with
// ValidateJpeg and can also answer Cut. A broken rule gives DoesNotFit, while a prefix that runs
// out gives Fits once a segment has passed and CannotTell before that.
enum class Step { Ok, Broken, Cut, End };

// 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC (arithmetic conditioning) lie inside the range
// but start no frame.
bool isFrameMarker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Markers that carry a length and may stand between segments.
bool isSegmentMarker(std::uint8_t m) {
    return (m >= 0xC0 && m <= 0xCF) || m == 0xDA || m == 0xDB || m == 0xDC || m == 0xDD || m == 0xDE ||
           m == 0xDF || (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

Step checkQuantisation(Bytes s) {
    std::uint64_t at = 0;
    while (at < s.size()) {
        const unsigned precision = s[at] >> 4, table = s[at] & 15;
        if (precision > 1 || table > 3) return Step::Broken;
        // A table is one byte plus 64 entries of one or two bytes: 65 in all for precision 0, 129
        // for precision 1. A table cut short carries at past the end, which the final equality
        // turns into Broken.
        at += 1 + 64 * (precision + 1);
    }
    return at == s.size() ? Step::Ok : Step::Broken;
}

Step checkHuffman(Bytes s) {
    std::uint64_t at = 0;
    while (at < s.size()) {
        const unsigned kind = s[at] >> 4, table = s[at] & 15;
        if (kind > 1 || table > 3 || !has(s, at, 17)) return Step::Broken;
        // The code lengths' counts must leave room in the code space and
        // name as many symbols as follow.
        std::uint64_t symbols = 0;
        // Codes still free at the current length: doubled for each added bit, then lowered by the
        // codes used. Three codes of length 1 fail as 3 > 2; two leave no room, so a longer code
        // fails too.
        std::uint64_t room = 1;
        for (int length = 1; length <= 16; ++length) {
            room <<= 1;
            const unsigned count = s[at + length];
            if (count > room) return Step::Broken;
            room -= count;
            symbols += count;
        }
        if (symbols == 0 || symbols > 256) return Step::Broken;
        at += 17 + symbols;
    }
    return at == s.size() ? Step::Ok : Step::Broken;
}

Step checkFrame(Bytes s) {
    if (s.size() < 6) return Step::Broken;
    const unsigned precision = s[0], components = s[5];
    if (precision != 8 && precision != 12 && precision != 16 && precision != 2 && precision != 4 &&
        precision != 6 && precision != 10 && precision != 14)
        return Step::Broken;
    // Bytes 3 and 4 are the width, which must not be zero. The height before it is not tested, as
    // JPEG lets a later DNL segment supply it. Three components need 6 + 9 = 15 bytes.
    if (*be16(s, 3) == 0 || components == 0 || components > 4 || s.size() != 6 + 3u * components)
        return Step::Broken;
    for (unsigned c = 0; c < components; ++c) {
        const std::uint8_t sampling = s[6 + 3 * c + 1], table = s[6 + 3 * c + 2];
        if ((sampling >> 4) == 0 || (sampling >> 4) > 4 || (sampling & 15) == 0 || (sampling & 15) > 4 ||
            table > 3)
            return Step::Broken;
    }
    return Step::Ok;
}

Step checkScanHeader(Bytes s) {
    if (s.empty()) return Step::Broken;
    const unsigned components = s[0];
    // One count byte, two bytes per component and three closing bytes: a scan of three components
    // is 10 bytes long.
    if (components == 0 || components > 4 || s.size() != 1 + 2u * components + 3) return Step::Broken;
    for (unsigned c = 0; c < components; ++c) {
        const std::uint8_t tables = s[1 + 2 * c + 1];
        if ((tables >> 4) > 3 || (tables & 15) > 3) return Step::Broken;
    }
    const std::uint8_t start = s[1 + 2 * components], last = s[2 + 2 * components];
    if (start > 63 || last > 63) return Step::Broken;
    return Step::Ok;
}

// The entropy-coded data from at; leaves at on the marker that ends it.
Step walkScan(Bytes bytes, std::uint64_t& at) {
    unsigned nextRestart = 0;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t after = bytes[at + 1];
        if (after == 0x00) {
            at += 2;
        } else if (after >= 0xD0 && after <= 0xD7) {
            if (after != 0xD0 + nextRestart) return Step::Broken;
            // Restart markers run from 0xD0 to 0xD7 and wrap, so the mask brings 0xD0 round again
            // after 0xD7. The count starts afresh with each scan.
            nextRestart = (nextRestart + 1) & 7;
            at += 2;
        } else if (after == 0xFF) {
            ++at;  // fill bytes before a marker
        } else if (after == 0xD9 || isSegmentMarker(after)) {
            return Step::Ok;
        } else {
            return Step::Broken;
        }
    }
    return Step::Cut;
}

}  // namespace

bool AnnouncesJpeg(Bytes prefix) {
    return has(prefix, 0, 3) && prefix[0] == 0xFF && prefix[1] == 0xD8 && prefix[2] == 0xFF;
}

Fit ValidateJpeg(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 4)) return Fit::CannotTell;
    if (!AnnouncesJpeg(bytes)) return Fit::DoesNotFit;
    std::uint64_t at = 2;
    bool checked = false;
    bool frame = false;
    for (;;) {
        if (!has(bytes, at, 2)) return checked ? Fit::Fits : Fit::CannotTell;
        if (bytes[at] != 0xFF) return Fit::DoesNotFit;
        std::uint8_t marker = bytes[at + 1];
        while (marker == 0xFF) {  // fill bytes
            ++at;
            if (!has(bytes, at, 2)) return checked ? Fit::Fits : Fit::CannotTell;
            marker = bytes[at + 1];
        }
        at += 2;
        if (marker == 0xD9) return Fit::Fits;  // what follows the end of the image is not ours to judge
        if (!isSegmentMarker(marker)) return Fit::DoesNotFit;
        const auto length = be16(bytes, at);
        if (!length) return checked ? Fit::Fits : Fit::CannotTell;
        if (*length < 2) return Fit::DoesNotFit;
        if (!has(bytes, at, *length)) {
            // A segment that runs past the end of the whole file is broken;
            // one that runs past the bytes read is merely not seen.
            if (at + *length > file.size()) return Fit::DoesNotFit;
            return checked ? Fit::Fits : Fit::CannotTell;
        }
        // The length counts its own two bytes, so 2 means an empty body. That passes the table
        // checks, whose loops never run, but fails the frame and scan header checks.
        const Bytes body = bytes.subspan(at + 2, *length - 2);
        Step step = Step::Ok;
        if (marker == 0xDB) step = checkQuantisation(body);
        else if (marker == 0xC4) step = checkHuffman(body);
        else if (isFrameMarker(marker)) {
            step = checkFrame(body);
            frame = true;
        } else if (marker == 0xDA) {
            if (!frame) return Fit::DoesNotFit;  // a scan needs its frame first
            step = checkScanHeader(body);
        } else if (marker == 0xDD && body.size() != 2) {
            step = Step::Broken;
        }
        if (step == Step::Broken) return Fit::DoesNotFit;
        // Set by any segment that was seen whole and not refused, even one whose body has no check
        // here, such as a comment.
        checked = true;
        at += *length;
        if (marker == 0xDA) {
            const Step scan = walkScan(bytes, at);
            if (scan == Step::Broken) return Fit::DoesNotFit;
            if (scan == Step::Cut) return Fit::Fits;
        }
    }
}

}  // namespace anshou::shapes
