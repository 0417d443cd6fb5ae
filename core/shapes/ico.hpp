// SPDX-License-Identifier: MIT
#pragma once
// Windows icons and cursors: a directory of images, each a PNG or a bitmap
// without its file header. The directory's sizes and offsets must fit the
// file, and every image read is checked as what it is.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesIco(Bytes prefix);
Fit ValidateIco(DecodedFile& file);

}  // namespace anshou::shapes
