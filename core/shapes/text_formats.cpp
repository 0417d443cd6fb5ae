// SPDX-License-Identifier: MIT
#include "core/shapes/text_formats.hpp"

#include "core/shapes/text.hpp"

namespace anshou::shapes {

namespace {

// Text has no signature: a name says it, never the bytes alone.
bool announcesNothing(std::span<const std::uint8_t>) { return false; }

const Format kTextFormats[] = {
    {"テキスト", {kPlainTextType}, announcesNothing, ValidateText},
};

}  // namespace

std::span<const Format> TextFormats() { return kTextFormats; }

}  // namespace anshou::shapes
