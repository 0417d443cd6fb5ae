// SPDX-License-Identifier: MIT
#include "core/files/shape_check.hpp"

#include "core/cipher/cp932.hpp"
#include "core/disk/file_io.hpp"
#include "core/cipher/transform.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace anshou {

namespace {

bool isAllowedControl(std::uint32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isForbiddenControl(std::uint32_t c) {
    if (c < 0x20) return !isAllowedControl(c);
    return c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

bool readsAsUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    bool highPending = false;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t unit =
            bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (highPending != low) return false;
        highPending = high;
        if (!high && !low && isForbiddenControl(unit)) return false;
    }
    return true;  // a high surrogate or a single byte at the end: cut off
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool readsAsUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            if (isForbiddenControl(lead)) return false;
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t c;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else return false;
        const std::size_t available = std::min(length, bytes.size() - i);
        for (std::size_t k = 1; k < available; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (bytes[i + k] & 0x3F);
            // The second byte already tells an overlong form or a surrogate.
            if (k == 1) {
                const std::uint8_t second = bytes[i + 1];
                if (lead == 0xE0 && second < 0xA0) return false;
                if (lead == 0xED && second > 0x9F) return false;
                if (lead == 0xF0 && second < 0x90) return false;
                if (lead == 0xF4 && second > 0x8F) return false;
            }
        }
        if (available < length) return true;  // cut off at the end
        if (isForbiddenControl(c)) return false;
        i += length;
    }
    return true;
}

bool readsAsCp932(std::span<const std::uint8_t> bytes) {
    // A trail byte is never below 0x40, so every control is a single byte.
    for (const std::uint8_t byte : bytes)
        if ((byte < 0x20 && !isAllowedControl(byte)) || byte == 0x7F) return false;
    return cp932::isWellFormed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A name without an extension is judged by nothing: the desktop may still
// know it ("README", "Makefile"), but such files hold anything.
NameShape shapeOfTarget(const std::filesystem::path& name, const FileTypeOracle& oracle) {
    if (!name.has_extension()) return NameShape::Unknown;
    return oracle.shapeOfName(name);
}

}  // namespace

bool ReadsAsText(std::span<const std::uint8_t> start) {
    if (start.size() >= 2 && start[0] == 0xFF && start[1] == 0xFE) return readsAsUtf16(start, false);
    if (start.size() >= 2 && start[0] == 0xFE && start[1] == 0xFF) return readsAsUtf16(start, true);
    return readsAsUtf8(start) || readsAsCp932(start);
}

ShapeVerdict JudgeShape(std::span<const std::uint8_t> start, const std::filesystem::path& target,
                        const FileTypeOracle& oracle) {
    // No answer can change an empty file.
    if (start.empty()) return ShapeVerdict::NotChecked;
    const std::filesystem::path name = target.filename();
    switch (shapeOfTarget(name, oracle)) {
        case NameShape::Unknown:
            return ShapeVerdict::NotChecked;
        case NameShape::Text:
            return ReadsAsText(start) ? ShapeVerdict::Fits : ShapeVerdict::Mismatch;
        case NameShape::Signature:
            return oracle.startFitsName(start, name) ? ShapeVerdict::Fits : ShapeVerdict::Mismatch;
    }
    return ShapeVerdict::NotChecked;
}

ShapeVerdict CheckRestoredShape(const std::filesystem::path& encodedPath, const std::filesystem::path& target,
                                const AnswerKey& key, const FileTypeOracle& oracle) {
    // A name that tells nothing needs no read at all.
    if (shapeOfTarget(target.filename(), oracle) == NameShape::Unknown) return ShapeVerdict::NotChecked;
    File encoded = File::open(encodedPath, File::Mode::Read);
    std::vector<std::uint8_t> start(kShapeCheckBytes);
    start.resize(encoded.read(start));
    transformBlock(start, key, 0);
    return JudgeShape(start, target, oracle);
}

}  // namespace anshou
