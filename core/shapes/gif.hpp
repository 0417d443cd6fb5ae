// SPDX-License-Identifier: MIT
#pragma once
// GIF: the screen descriptor and colour table, then a walk over the blocks
// (extensions, images, the trailer), decoding each image's LZW codes, which
// may never name a code that does not exist yet.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesGif(Bytes prefix);
Fit ValidateGif(DecodedFile& file);

}  // namespace anshou::shapes
