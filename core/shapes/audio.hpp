// SPDX-License-Identifier: MIT
#pragma once
// Sound: Ogg (every page carries a CRC-32 over itself), FLAC (its stream
// info, metadata blocks, and the CRC-8 of each frame header and CRC-16 of
// each frame), WAV (the RIFF chunks and the format chunk's arithmetic).

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesOgg(Bytes prefix);
Fit ValidateOgg(DecodedFile& file);

bool AnnouncesFlac(Bytes prefix);
Fit ValidateFlac(DecodedFile& file);

bool AnnouncesWav(Bytes prefix);
Fit ValidateWav(DecodedFile& file);

}  // namespace anshou::shapes
