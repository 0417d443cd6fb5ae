// SPDX-License-Identifier: MIT
#include "core/shapes/media_formats.hpp"

namespace anshou::shapes {

std::span<const Format> MediaFormats() { return {}; }

}  // namespace anshou::shapes
