// SPDX-License-Identifier: MIT
#pragma once
// Compressed streams, archives and documents built on them: gzip, zip (and the office
// documents, jar, epub), tar, xz, bzip2, 7z, ar and .deb, PDF.

#include "core/shapes/format.hpp"

#include <span>

namespace anshou::shapes {

std::span<const Format> ArchiveFormats();

}  // namespace anshou::shapes
