// SPDX-License-Identifier: MIT
#include "core/shapes/type1_font.hpp"

namespace anshou::shapes {

bool AnnouncesPfb(Bytes prefix) {
    return has(prefix, 0, 8) && prefix[0] == 0x80 && prefix[1] == 1 &&
           (startsWith(prefix, "%!PS-AdobeFont", 6) || startsWith(prefix, "%!FontType1", 6));
}

Fit ValidatePfb(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 20)) return Fit::CannotTell;
    if (!AnnouncesPfb(b)) return Fit::DoesNotFit;
    std::uint64_t at = 0;
    bool first = true;
    while (has(b, at, 2)) {
        if (b[at] != 0x80) return Fit::DoesNotFit;
        const std::uint8_t kind = b[at + 1];
        if (kind == 3) return Fit::Fits;  // the end
        if (kind != 1 && kind != 2) return Fit::DoesNotFit;
        const auto length = le32(b, at + 2);
        if (!length) break;
        if (at + 6 + *length > file.size()) return Fit::DoesNotFit;
        // The readable segments hold PostScript text: printable bytes and
        // line ends only (the eexec part is its own, binary, segment).
        if (kind == 1) {
            for (std::uint64_t i = at + 6; i < at + 6 + *length && i < b.size(); ++i) {
                const std::uint8_t c = b[i];
                if (c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\f') return Fit::DoesNotFit;
            }
        } else if (first) {
            return Fit::DoesNotFit;
        }
        first = false;
        at += 6 + *length;
    }
    return Fit::Fits;
}

}  // namespace anshou::shapes
