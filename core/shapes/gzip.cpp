// SPDX-License-Identifier: MIT
#include "core/shapes/gzip.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/inflate_check.hpp"

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::uint8_t kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16, kReserved = 0xE0;

enum class Step { Fits, DoesNotFit, Cut };

// Where the member's deflate data starts, after its header; Cut when the
// header runs past the prefix.
Step SkipHeader(Bytes p, std::size_t start, std::size_t& at) {
    if (!Has(p, start, 10)) return Step::Cut;
    if (p[start] != 0x1F || p[start + 1] != 0x8B || p[start + 2] != 8) return Step::DoesNotFit;
    const std::uint8_t flags = p[start + 3];
    if (flags & kReserved) return Step::DoesNotFit;
    at = start + 10;
    if (flags & kExtra) {
        if (!Has(p, at, 2)) return Step::Cut;
        at += 2 + Le16(p, at);
    }
    for (const std::uint8_t zeroEnded : {kName, kComment}) {
        if (!(flags & zeroEnded)) continue;
        while (at < p.size() && p[at] != 0) ++at;
        if (at >= p.size()) return Step::Cut;
        ++at;
    }
    if (flags & kHeaderCrc) {
        if (!Has(p, at, 2)) return Step::Cut;
        if ((Crc32(p.subspan(start, at - start)) & 0xFFFF) != Le16(p, at)) return Step::DoesNotFit;
        at += 2;
    }
    return at <= p.size() ? Step::Fits : Step::Cut;
}

}  // namespace

bool GzipAnnounces(std::span<const std::uint8_t> prefix) {
    return prefix.size() >= 3 && prefix[0] == 0x1F && prefix[1] == 0x8B && prefix[2] == 8;
}

Fit ValidateGzip(DecodedFile& file) {
    const Bytes p = file.prefix();
    const bool whole = p.size() == file.size();
    if (p.size() < 10) return Fit::CannotTell;
    std::uint64_t outputLeft = kInflateOutputCap;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = 0;
        switch (SkipHeader(p, start, at)) {
            case Step::DoesNotFit:
                return Fit::DoesNotFit;
            // A whole file shorter than its own header says is no gzip file.
            case Step::Cut:
                return whole ? Fit::DoesNotFit : Fit::Fits;
            case Step::Fits:
                break;
        }
        const InflateOutcome stream = InflateRaw(p.subspan(at), outputLeft);
        switch (stream.end) {
            case InflateOutcome::End::DataError:
                return Fit::DoesNotFit;
            case InflateOutcome::End::Capped:
                return Fit::Fits;
            // A whole file that ends inside its stream is cut short.
            case InflateOutcome::End::InputCut:
                return whole ? Fit::DoesNotFit : Fit::Fits;
            case InflateOutcome::End::StreamEnd:
                break;
        }
        outputLeft -= stream.produced;
        at += stream.consumed;
        if (!Has(p, at, 8)) return whole ? Fit::DoesNotFit : Fit::Fits;
        if (Le32(p, at) != stream.crc32) return Fit::DoesNotFit;
        if (Le32(p, at + 4) != static_cast<std::uint32_t>(stream.produced)) return Fit::DoesNotFit;
        start = at + 8;
        // Another member follows, or nothing; gzip itself ignores other
        // trailing bytes (zeros a tape added), and so does the check.
        if (!GzipAnnounces(p.subspan(start))) return Fit::Fits;
    }
}

}  // namespace anshou::shapes
