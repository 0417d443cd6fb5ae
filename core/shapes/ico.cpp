// SPDX-License-Identifier: MIT
#include "core/shapes/ico.hpp"

#include "core/shapes/png.hpp"

#include <algorithm>

namespace anshou::shapes {

namespace {

constexpr std::uint64_t kEntrySize = 16;

// A bitmap inside an icon starts with its info header: 40 bytes (or a later
// version's 108 or 124), one plane, a usual bit depth, and twice the height
// (the mask follows the colours).
Fit checkBitmap(Bytes image) {
    const auto headerSize = le32(image, 0);
    const auto planes = le16(image, 12);
    const auto depth = le16(image, 14);
    if (!headerSize || !planes || !depth) return Fit::CannotTell;
    if (*headerSize != 40 && *headerSize != 108 && *headerSize != 124) return Fit::DoesNotFit;
    if (*planes != 1) return Fit::DoesNotFit;
    switch (*depth) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return Fit::DoesNotFit;
    }
    const auto compression = le32(image, 16);
    if (compression && *compression > 3) return Fit::DoesNotFit;
    return Fit::Fits;
}

}  // namespace

bool AnnouncesIco(Bytes prefix) {
    // Reserved zero, type 1 (icon) or 2 (cursor), at least one image, the
    // first entry's reserved byte zero: the file type's own rules, as a
    // signature it is weak, so the first image must also be where it says.
    const auto type = le16(prefix, 2), count = le16(prefix, 4);
    if (!type || !count || *le16(prefix, 0) != 0 || (*type != 1 && *type != 2) || *count == 0) return false;
    const auto offset = le32(prefix, 6 + 12);
    return has(prefix, 6, kEntrySize) && prefix[6 + 3] == 0 && offset && *offset == 6 + kEntrySize * *count;
}

Fit ValidateIco(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    const auto reserved = le16(bytes, 0), type = le16(bytes, 2), count = le16(bytes, 4);
    if (!reserved || !type || !count) return Fit::CannotTell;
    if (*reserved != 0 || (*type != 1 && *type != 2) || *count == 0) return Fit::DoesNotFit;
    const std::uint64_t directoryEnd = 6 + kEntrySize * *count;
    if (directoryEnd > file.size()) return Fit::DoesNotFit;
    bool checked = false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = 6 + kEntrySize * i;
        if (!has(bytes, entry, kEntrySize)) break;
        const std::uint32_t size = *le32(bytes, entry + 8);
        const std::uint32_t offset = *le32(bytes, entry + 12);
        // Icons keep the reserved byte zero; cursors reuse the planes and
        // bit-count words for the hot spot, so those are not checked.
        if (bytes[entry + 3] != 0 && bytes[entry + 3] != 0xFF) return Fit::DoesNotFit;
        if (size == 0 || offset < directoryEnd || std::uint64_t(offset) + size > file.size())
            return Fit::DoesNotFit;
        if (offset >= bytes.size()) continue;
        const Bytes image = bytes.subspan(offset, std::min<std::uint64_t>(size, bytes.size() - offset));
        const Fit fit = AnnouncesPng(image) ? CheckPngBytes(image, size) : checkBitmap(image);
        if (fit == Fit::DoesNotFit) return fit;
        checked = checked || fit == Fit::Fits;
    }
    return checked ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
