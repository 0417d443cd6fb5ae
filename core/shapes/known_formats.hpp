// SPDX-License-Identifier: MIT
#pragma once
// Every kind of file the shape check knows, all groups together: archives,
// media, texts.

#include "core/shapes/format.hpp"

#include <vector>

namespace anshou::shapes {

const std::vector<const Format*>& KnownFormats();

}  // namespace anshou::shapes
