// SPDX-License-Identifier: MIT
#pragma once
// Uncompressed and loosely structured images, judged by their headers and
// directories: BMP (file and info headers, sizes that must add up), TIFF
// (image file directories: sorted tags, known field types, data inside the
// file), WebP (the RIFF container and its first chunk's own header).

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesBmp(Bytes prefix);
Fit ValidateBmp(DecodedFile& file);

bool AnnouncesTiff(Bytes prefix);
Fit ValidateTiff(DecodedFile& file);

bool AnnouncesWebp(Bytes prefix);
Fit ValidateWebp(DecodedFile& file);

}  // namespace anshou::shapes
