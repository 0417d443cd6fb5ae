// SPDX-License-Identifier: MIT
#pragma once
// PDF: the header; every deflate stream in the prefix inflated and checked
// against its Adler-32; and, at the end, startxref pointing at a
// cross-reference table or stream whose entries hold together.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool PdfAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidatePdf(DecodedFile& file);

}  // namespace anshou::shapes
