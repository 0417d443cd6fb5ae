// SPDX-License-Identifier: MIT
#include "core/shapes/archive_formats.hpp"

namespace anshou::shapes {

std::span<const Format> ArchiveFormats() { return {}; }

}  // namespace anshou::shapes
