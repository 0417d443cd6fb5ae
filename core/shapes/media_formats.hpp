// SPDX-License-Identifier: MIT
#pragma once
// Images, sound, fonts, databases and program files: PNG, JPEG, GIF, ICO, BMP,
// TIFF, WebP, WAV, Ogg, SQLite, TrueType/OpenType, woff, ELF, .mo, .qm, .pfb,
// .pyc, .class.

#include "core/shapes/format.hpp"

#include <span>

namespace anshou::shapes {

std::span<const Format> MediaFormats();

}  // namespace anshou::shapes
