// SPDX-License-Identifier: MIT
#pragma once
// zip and everything built on it (office documents, OpenDocument, jar, apk,
// epub): the end-of-central-directory record and the central directory,
// read at the end; then each member whose local header lies in the prefix,
// inflated and checked against its CRC-32 and sizes, and against its entry
// in the central directory.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

// Each kind announces itself by its first member; ZipAnnounces any other zip.
bool ZipAnnounces(std::span<const std::uint8_t> prefix);
bool OfficeOpenXmlAnnounces(std::span<const std::uint8_t> prefix);
bool OpenDocumentAnnounces(std::span<const std::uint8_t> prefix);
bool EpubAnnounces(std::span<const std::uint8_t> prefix);
bool JarAnnounces(std::span<const std::uint8_t> prefix);
bool ApkAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidateZip(DecodedFile& file);

}  // namespace anshou::shapes
