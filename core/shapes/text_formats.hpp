// SPDX-License-Identifier: MIT
#pragma once
// Plain text and the kinds of it whose real files hold text only.

#include "core/shapes/format.hpp"

#include <span>

namespace anshou::shapes {

std::span<const Format> TextFormats();

// The shared MIME database's plain text, which every text kind is built on.
inline constexpr std::string_view kPlainTextType = "text/plain";

}  // namespace anshou::shapes
