// SPDX-License-Identifier: MIT
#include "core/shapes/file_ends.hpp"

#include <algorithm>
#include <cstring>

namespace anshou::shapes {

// Gives a view of a file range, straight from the prefix when it lies wholly inside, otherwise
// assembled in the caller's buffer. Such a view lasts only until that buffer changes.
std::span<const std::uint8_t> BytesAt(DecodedFile& file, std::uint64_t offset, std::size_t n,
                                      std::vector<std::uint8_t>& buffer) {
    const std::uint64_t size = file.size();
    if (offset >= size) return {};
    // Offset is below size here, so the subtraction cannot wrap.
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
    const auto prefix = file.prefix();
    if (offset + n <= prefix.size()) return prefix.subspan(static_cast<std::size_t>(offset), n);
    // The part inside the prefix is copied, only the rest is read.
    buffer.assign(n, 0);
    std::size_t have = 0;
    if (offset < prefix.size()) {
        have = prefix.size() - static_cast<std::size_t>(offset);
        std::memcpy(buffer.data(), prefix.data() + offset, have);
    }
    std::size_t got = 0;
    // One readAt may give less than asked, so it repeats until a read gives nothing.
    while (have + got < n) {
        const std::size_t step = file.readAt(offset + have + got, std::span(buffer).subspan(have + got));
        if (step == 0) break;
        got += step;
    }
    // Drops the zero filling that no read replaced.
    buffer.resize(have + got);
    return buffer;
}

}  // namespace anshou::shapes
