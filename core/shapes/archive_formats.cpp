// SPDX-License-Identifier: MIT
#include "core/shapes/archive_formats.hpp"

#include "core/shapes/ar.hpp"
#include "core/shapes/bzip2.hpp"
#include "core/shapes/gzip.hpp"
#include "core/shapes/pdf.hpp"
#include "core/shapes/seven_zip.hpp"
#include "core/shapes/tar.hpp"
#include "core/shapes/xz.hpp"
#include "core/shapes/zip.hpp"

namespace anshou::shapes {

namespace {

// The kinds built on zip share its signature: a file is judged as one of
// them by its name only, by its bytes as a zip.
bool NeverAnnounced(std::span<const std::uint8_t>) { return false; }

// A .deb is an ar archive too: it comes first, so that its bytes name it.
const Format kFormats[] = {
    {"ZIP",
     {
      "application/zip", "application/x-zip-compressed", "application/x-zip",
      "application/vnd.ms-visio.drawing.main+xml", "application/vnd.ms-visio.template.main+xml",
      "application/vnd.ms-visio.stencil.main+xml", "application/vnd.ms-visio.drawing.macroEnabled.main+xml",
      "application/vnd.ms-visio.template.macroEnabled.main+xml",
      "application/vnd.ms-visio.stencil.macroEnabled.main+xml", "application/oxps",
      "application/vnd.ms-xpsdocument", "application/xps", "application/vnd.openofficeorg.extension",
      "application/vnd.youtube.yt", "application/vnd.comicbook+zip", "application/x-cbz",
      "application/x-zip-compressed-fb2", "image/openraster", "application/vnd.google-earth.kmz",
      "application/x-xpinstall", "application/vnd.apple.keynote", "application/x-iwork-keynote-sffkey",
      "application/vnd.apple.numbers", "application/x-iwork-numbers-sffnumbers",
      "application/vnd.apple.pages", "application/x-iwork-pages-sffpages", "application/vnd.apple.pkpass",
      "model/3mf", "application/vnd.ms-3mfdocument"},
     &ZipAnnounces, &ValidateZip},
    {"Office Open XML",
     {
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
      "application/vnd.ms-word.document.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
      "application/vnd.ms-word.template.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.presentationml.presentation",
      "application/vnd.ms-powerpoint.presentation.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.presentationml.slide",
      "application/vnd.ms-powerpoint.slide.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
      "application/vnd.ms-powerpoint.slideshow.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.presentationml.template",
      "application/vnd.ms-powerpoint.template.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      "application/vnd.ms-excel.addin.macroEnabled.12",
      "application/vnd.ms-excel.sheet.binary.macroEnabled.12",
      "application/vnd.ms-excel.sheet.macroEnabled.12",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
      "application/vnd.ms-excel.template.macroEnabled.12"},
     &NeverAnnounced, &ValidateZip},
    {"OpenDocument",
     {
      "application/vnd.sun.xml.calc", "application/vnd.sun.xml.calc.template",
      "application/vnd.sun.xml.draw", "application/vnd.sun.xml.draw.template",
      "application/vnd.sun.xml.impress", "application/vnd.sun.xml.impress.template",
      "application/vnd.sun.xml.math", "application/vnd.sun.xml.writer",
      "application/vnd.sun.xml.writer.global", "application/vnd.sun.xml.writer.template",
      "application/vnd.oasis.opendocument.text", "application/vnd.oasis.opendocument.text-template",
      "application/vnd.oasis.opendocument.text-web", "application/vnd.oasis.opendocument.text-master",
      "application/vnd.oasis.opendocument.graphics", "application/vnd.oasis.opendocument.graphics-template",
      "application/vnd.oasis.opendocument.presentation",
      "application/vnd.oasis.opendocument.presentation-template",
      "application/vnd.oasis.opendocument.spreadsheet",
      "application/vnd.oasis.opendocument.spreadsheet-template", "application/vnd.oasis.opendocument.chart",
      "application/vnd.oasis.opendocument.chart-template", "application/vnd.oasis.opendocument.formula",
      "application/vnd.oasis.opendocument.formula-template", "application/vnd.oasis.opendocument.database",
      "application/vnd.sun.xml.base", "application/vnd.oasis.opendocument.image"},
     &NeverAnnounced, &ValidateZip},
    {"EPUB",
     {
      "application/epub+zip"},
     &NeverAnnounced, &ValidateZip},
    {"JAR",
     {
      "application/x-java-archive", "application/x-jar", "application/java-archive"},
     &NeverAnnounced, &ValidateZip},
    {"APK",
     {
      "application/vnd.android.package-archive"},
     &NeverAnnounced, &ValidateZip},
    {"gzip",
     {
      "application/gzip", "application/x-gzip", "application/x-compressed-tar",
      "application/x-cpio-compressed", "application/x-gz-font-linux-psf", "application/x-gzdvi",
      "application/x-gzpdf", "application/x-gzpostscript", "image/svg+xml-compressed", "image/x-gzeps"},
     &GzipAnnounces, &ValidateGzip},
    {"tar",
     {
      "application/x-tar", "application/x-gtar", "application/x-cbt", "application/ovf",
      "application/x-virtualbox-ova"},
     &TarAnnounces, &ValidateTar},
    {"xz",
     {
      "application/x-xz", "application/x-raw-disk-image-xz-compressed", "application/x-xz-compressed-tar",
      "application/x-xzpdf"},
     &XzAnnounces, &ValidateXz},
    {"bzip2",
     {
      "application/x-bzip", "application/x-bzip2", "application/bzip2", "application/x-bzdvi",
      "application/x-bzip-compressed-tar", "application/x-bzpdf", "application/x-bzpostscript",
      "image/x-bzeps", "application/x-pyspread-bz-spreadsheet"},
     &Bzip2Announces, &ValidateBzip2},
    {"7z",
     {
      "application/x-7z-compressed", "application/x-cb7"},
     &SevenZipAnnounces, &ValidateSevenZip},
    {"DEB",
     {
      "application/vnd.debian.binary-package", "application/x-deb", "application/x-debian-package"},
     &DebAnnounces, &ValidateDeb},
    {"ar",
     {
      "application/x-archive"},
     &ArAnnounces, &ValidateAr},
    {"PDF",
     {
      "application/pdf", "application/x-pdf", "image/pdf", "application/acrobat", "application/nappdf",
      "application/x-wwf", "application/wwf"},
     &PdfAnnounces, &ValidatePdf},
};

}  // namespace

// The span views the table itself, which has static storage, so it copies nothing and pointers to
// its entries stay good for the whole run; JudgeRestoredShape tells kinds apart by such pointers,
// not by their shown names. Order matters to a caller that takes the first match: formatOfType
// first looks through all entries for the exact type, so a .docx type finds "Office Open XML"
// although "ZIP" stands before it, and only a type listed nowhere falls to the first entry it is
// built on. A type listed in two entries would always go to the earlier one.
std::span<const Format> ArchiveFormats() { return kFormats; }

}  // namespace anshou::shapes
