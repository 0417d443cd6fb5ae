// SPDX-License-Identifier: MIT
#include "core/shapes/media_formats.hpp"

#include "core/shapes/audio.hpp"
#include "core/shapes/bytecode.hpp"
#include "core/shapes/elf.hpp"
#include "core/shapes/font.hpp"
#include "core/shapes/gif.hpp"
#include "core/shapes/ico.hpp"
#include "core/shapes/jpeg.hpp"
#include "core/shapes/png.hpp"
#include "core/shapes/raster.hpp"
#include "core/shapes/sqlite.hpp"
#include "core/shapes/translations.hpp"
#include "core/shapes/type1_font.hpp"

namespace anshou::shapes {

namespace {

// Holds the media kinds as one constant table and hands it out as a span. Each row ties a name and
// its MIME types to two functions: one that recognises the kind from a file's prefix, as
// AnnouncesJpeg does, and one that judges the DecodedFile and returns a Fit, as ValidateJpeg does.
// A new kind needs a row here and the header that declares its two functions. KnownFormats takes
// the rows in this order, so moving one changes the order in its list.
const Format kMediaFormats[] = {
    {"PNG", {"image/png", "image/apng", "image/vnd.mozilla.apng"}, AnnouncesPng, ValidatePng},
    {"JPEG", {"image/jpeg", "image/pjpeg"}, AnnouncesJpeg, ValidateJpeg},
    {"GIF", {"image/gif"}, AnnouncesGif, ValidateGif},
    {"ICO", {"image/vnd.microsoft.icon", "image/x-icon", "image/x-win-bitmap"}, AnnouncesIco, ValidateIco},
    {"BMP", {"image/bmp", "image/x-bmp", "image/x-ms-bmp"}, AnnouncesBmp, ValidateBmp},
    {"TIFF", {"image/tiff"}, AnnouncesTiff, ValidateTiff},
    {"WebP", {"image/webp"}, AnnouncesWebp, ValidateWebp},
    {"Ogg",
     {"application/ogg", "audio/ogg", "video/ogg", "audio/x-vorbis+ogg", "audio/x-opus+ogg",
      "audio/x-flac+ogg", "audio/x-speex+ogg", "video/x-theora+ogg", "video/x-ogm+ogg"},
     AnnouncesOgg,
     ValidateOgg},
    {"FLAC", {"audio/flac", "audio/x-flac"}, AnnouncesFlac, ValidateFlac},
    {"WAV", {"audio/x-wav", "audio/wav", "audio/vnd.wave"}, AnnouncesWav, ValidateWav},
    {"SQLite", {"application/vnd.sqlite3", "application/x-sqlite3"}, AnnouncesSqlite, ValidateSqlite},
    {"TrueType/OpenType",
     {"font/ttf", "font/otf", "font/collection", "application/x-font-ttf"},
     AnnouncesSfnt,
     ValidateSfnt},
    {"WOFF", {"font/woff", "application/font-woff"}, AnnouncesWoff, ValidateWoff},
    {"Type 1", {"application/x-font-type1"}, AnnouncesPfb, ValidatePfb},
    {"ELF",
     {"application/x-executable", "application/x-sharedlib", "application/x-object",
      "application/x-pie-executable", "application/x-core"},
     AnnouncesElf,
     ValidateElf},
    {"MO", {"application/x-gettext-translation"}, AnnouncesMo, ValidateMo},
    {"QM", {"application/x-qt-qm"}, AnnouncesQm, ValidateQm},
    {"Java", {"application/x-java"}, AnnouncesJavaClass, ValidateJavaClass},
    {"Python", {"application/x-python-bytecode"}, AnnouncesPyc, ValidatePyc},
};

}  // namespace

// The span owns nothing: it views a static array that lasts as long as the program, which is what
// lets KnownFormats keep pointers to the rows after this call.
std::span<const Format> MediaFormats() { return kMediaFormats; }

}  // namespace anshou::shapes
