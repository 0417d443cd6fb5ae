// SPDX-License-Identifier: MIT
#include "core/shapes/unicode_assigned.hpp"

#include <algorithm>
#include <iterator>

namespace anshou::shapes {

namespace {

struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

constexpr Range kBmpGaps[] = {
#include "core/shapes/unassigned_code_points.inc"
};

}  // namespace

bool IsUnassigned(std::uint32_t c) {
    if (c > 0x10FFFF) return true;
    if ((c & 0xFFFE) == 0xFFFE) return true;  // U+FFFE, U+FFFF and their kin in every plane
    const std::uint32_t plane = c >> 16;
    if (plane == 0) {
        const auto after = std::upper_bound(std::begin(kBmpGaps), std::end(kBmpGaps), c,
                                            [](std::uint32_t v, const Range& r) { return v < r.first; });
        return after != std::begin(kBmpGaps) && c <= std::prev(after)->last;
    }
    // Planes 1 to 3 grow with every version; 4 to 13 hold nothing; 14 holds
    // the tags and the variation selectors; 15 and 16 are private.
    if (plane <= 3) return false;
    if (plane <= 13) return true;
    if (plane == 14) return !((c >= 0xE0000 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF));
    return false;
}

bool IsPrivateUse(std::uint32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

}  // namespace anshou::shapes
