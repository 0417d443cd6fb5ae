// SPDX-License-Identifier: MIT
// The media validators on real files: files that Debian's packages hold or
// that the usual tools write must fit their kind, and the same files
// decoded with a slipped key must not.

#include "core/shapes/media_formats.hpp"
#include "tests/support/memory_decoded_file.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace anshou::shapes {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Format* formatNamed(std::string_view name) {
    for (const Format& format : MediaFormats())
        if (format.shownName == name) return &format;
    return nullptr;
}

// Up to `most` regular files below the folders whose names end in one of
// the extensions, taken evenly from the sorted list so every run sees the same.
std::vector<fs::path> filesEndingIn(const std::vector<fs::path>& folders,
                                    const std::vector<std::string>& endings, std::size_t most) {
    std::vector<fs::path> found;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, error),
             end;
             it != end; it.increment(error)) {
            if (error) break;
            if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
            const std::string name = it->path().filename().string();
            for (const std::string& ending : endings)
                if (name.size() > ending.size() && name.ends_with(ending)) found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    if (found.size() <= most) return found;
    std::vector<fs::path> picked;
    for (std::size_t i = 0; i < most; ++i) picked.push_back(found[i * found.size() / most]);
    return picked;
}

// What a wrong answer does to the decoded bytes: the key cycles over the
// file, so the difference between the typed key and the right one recurs
// with the key's length at the positions where the two differ.
std::vector<std::uint8_t> slipped(std::vector<std::uint8_t> bytes, std::size_t keyLength,
                                  const std::vector<std::size_t>& wrongPositions, std::mt19937& random) {
    std::vector<std::uint8_t> difference(keyLength, 0);
    for (const std::size_t p : wrongPositions) difference[p % keyLength] = std::uint8_t(1 + random() % 255);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= difference[i % keyLength];
    return bytes;
}

struct Tally {
    int files = 0, falseAlarms = 0, slips = 0, caught = 0;
};

class MediaFormatsOnRealFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        samples_ = new anshou::testing::TempDir();
        const std::string command = std::string("bash '") + ANSHOU_MEDIA_SAMPLES_SCRIPT + "' '" +
                                    samples_->path().string() + "' >/dev/null 2>&1";
        // A failure here must fail the tests: one in the suite's set-up
        // would only show as tests skipped.
        if (std::system(command.c_str()) != 0) failure_ = "the sample files could not be made: " + command;
    }
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }
    static inline std::string failure_;
    static void TearDownTestSuite() {
        delete samples_;
        samples_ = nullptr;
    }
    static inline anshou::testing::TempDir* samples_ = nullptr;
};

struct Kind {
    std::string format;
    std::vector<std::string> endings;
    std::vector<fs::path> folders;
    // The share of slipped keys that must be caught, in per cent: near all
    // for kinds whose every byte is bound by integrity data (checksums,
    // codes that must decode); the others also hold bytes that nothing
    // checks (pixels, samples, encrypted font programs).
    int floor;
};

TEST_F(MediaFormatsOnRealFiles, RightFilesFitAndSlippedKeysAreCaught) {
    const fs::path made = samples_->path();
    const std::vector<Kind> kinds = {
        {"PNG", {".png"}, {"/usr/share/icons", "/usr/share/pixmaps", "/usr/share/doc"}, 97},
        {"JPEG", {".jpg", ".jpeg"}, {"/usr/share", made}, 97},
        {"GIF", {".gif"}, {"/usr/share"}, 90},
        {"ICO", {".ico"}, {"/usr/share", "/usr/lib/python3"}, 90},
        {"BMP", {".bmp"}, {"/usr/share", made}, 75},
        {"TIFF", {".tif", ".tiff"}, {made}, 90},
        {"WebP", {".webp"}, {made}, 50},
        {"Ogg", {".ogg", ".oga", ".opus"}, {"/usr/share"}, 97},
        {"FLAC", {".flac"}, {made}, 97},
        {"WAV", {".wav"}, {made}, 90},
        {"SQLite", {".sqlite", ".sqlite3"}, {made}, 97},
        {"TrueType/OpenType", {".ttf", ".otf", ".ttc"}, {"/usr/share/fonts"}, 97},
        {"WOFF", {".woff"}, {"/usr/share", "/usr/lib"}, 97},
        {"Type 1", {".pfb"}, {"/usr/share/fonts", "/usr/share/texmf", "/usr/share/texlive"}, 80},
        {"ELF", {".so"}, {"/usr/lib/x86_64-linux-gnu"}, 97},
        {"MO", {".mo"}, {"/usr/share/locale"}, 97},
        {"QM", {".qm"}, {"/usr/share/qt6/translations", "/usr/share/qt5/translations"}, 97},
        {"Java", {".class"}, {"/usr/share", "/usr/lib/jvm"}, 97},
        {"Python", {".pyc"}, {"/usr/lib/python3", "/usr/lib/python3.11"}, 95},
    };
    std::mt19937 random(1998);
    for (const Kind& kind : kinds) {
        const Format* format = formatNamed(kind.format);
        ASSERT_NE(format, nullptr) << kind.format;
        Tally tally;
        for (const fs::path& path : filesEndingIn(kind.folders, kind.endings, 60)) {
            std::vector<std::uint8_t> bytes = readAll(path);
            // Only files the kind's signature announces are of that kind
            // (a .so may be a linker script, a .ico a PNG).
            if (bytes.size() < 64 || bytes.size() > (64u << 20) || !format->announces(bytes)) continue;
            ++tally.files;
            anshou::testing::MemoryDecodedFile right(bytes);
            if (format->validate(right) == Fit::DoesNotFit) {
                ++tally.falseAlarms;
                ADD_FAILURE() << kind.format << " judged a real file not to fit: " << path;
            }
            // Slips: the last key byte wrong, two neighbouring bytes, one in
            // the middle, over keys of the lengths answers give.
            for (const std::size_t keyLength : {6u, 11u, 24u, 40u}) {
                const std::vector<std::vector<std::size_t>> slips = {
                    {keyLength - 1}, {keyLength - 2, keyLength - 1}, {std::size_t(random() % keyLength)}};
                for (const auto& wrong : slips) {
                    anshou::testing::MemoryDecodedFile decoded(slipped(bytes, keyLength, wrong, random));
                    ++tally.slips;
                    if (format->validate(decoded) == Fit::DoesNotFit) ++tally.caught;
                }
            }
        }
        std::cout << kind.format << ": " << tally.files << " files, " << tally.falseAlarms
                  << " false alarms, " << tally.caught << " of " << tally.slips << " slips caught\n";
        if (tally.slips > 0) {
            EXPECT_GE(tally.caught * 100, tally.slips * kind.floor) << kind.format << " misses slipped keys";
        }
    }
}

// A small fixture of each kind that the same tests build in memory: a cut
// file is not judged a mismatch, a bad checksum is.
TEST(MediaFormats, ACutPngFitsAsFarAsItGoesAndABrokenCrcDoesNot) {
    const std::vector<std::uint8_t> png = {
        0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',  0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0A, 'I',  'D',  'A',  'T',  0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
    const Format* format = formatNamed("PNG");
    ASSERT_NE(format, nullptr);
    anshou::testing::MemoryDecodedFile whole(png);
    EXPECT_EQ(format->validate(whole), Fit::Fits);
    anshou::testing::MemoryDecodedFile cut(png, 40);  // the rest lies past the bytes read
    EXPECT_EQ(format->validate(cut), Fit::Fits);
    std::vector<std::uint8_t> broken = png;
    broken[44] ^= 0x10;  // inside the image data
    anshou::testing::MemoryDecodedFile bad(broken);
    EXPECT_EQ(format->validate(bad), Fit::DoesNotFit);
}

// A BMP's header records the file's size. A file cut on disk is shorter
// than that, with the rest of the header whole: not a wrong key. A wrong key
// that changed the recorded size leaves it at odds with the picture's own.
TEST(MediaFormats, ABmpCutOnDiskIsNotAMismatchButAChangedSizeIs) {
    // 3 x 2 pixels of 24 bits: rows of 9 bytes padded to 12, 78 bytes in all.
    std::vector<std::uint8_t> bmp = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 3,
                                     0,   0,   0,  2, 0, 0, 0, 1, 0, 24, 0,  0, 0, 0, 0,  24, 0, 0, 0};
    bmp.resize(78, 0x5A);
    const auto withSize = [&](std::uint32_t size) {
        std::vector<std::uint8_t> changed = bmp;
        for (int i = 0; i < 4; ++i) changed[2 + i] = std::uint8_t(size >> (8 * i));
        return changed;
    };
    const auto cutTo = [](std::vector<std::uint8_t> bytes, std::size_t length) {
        bytes.resize(length);
        return bytes;
    };
    std::vector<std::uint8_t> trailing = bmp;
    trailing.push_back(0);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Fit expected;
    } cases[] = {
        {"whole", bmp, Fit::Fits},
        {"a byte after the recorded size", trailing, Fit::Fits},
        {"cut inside the pixels", cutTo(bmp, 70), Fit::CannotTell},
        {"cut inside the header", cutTo(bmp, 40), Fit::CannotTell},
        {"recorded size raised", withSize(78 + 0x40), Fit::DoesNotFit},
        {"recorded size raised and cut", cutTo(withSize(78 + 0x4000), 70), Fit::DoesNotFit},
    };
    const Format* format = formatNamed("BMP");
    ASSERT_NE(format, nullptr);
    for (const auto& c : cases) {
        anshou::testing::MemoryDecodedFile file(c.bytes);
        EXPECT_EQ(format->validate(file), c.expected) << c.what;
    }
}

// Ogg pages carry their own CRC, computed here as the format defines it.
std::vector<std::uint8_t> oggPage(std::uint8_t flags, std::uint32_t sequence,
                                  std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> page = {'O', 'g', 'g', 'S', 0, flags, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    for (int i = 0; i < 4; ++i) page.push_back(std::uint8_t(sequence >> (8 * i)));
    page.insert(page.end(), {0, 0, 0, 0, 1, std::uint8_t(body.size())});
    page.insert(page.end(), body.begin(), body.end());
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : page) {
        crc ^= std::uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) page[22 + i] = std::uint8_t(crc >> (8 * i));
    return page;
}

// A header that claims more than the file holds: the first page of a
// stream is whole in any file that plays, and no FLAC frame is longer than
// its samples stored as they are. A file cut after its first page is not a
// wrong key.
TEST(MediaFormats, SoundHeadersThatClaimMoreThanTheFileCanHoldDoNotFit) {
    const std::vector<std::uint8_t> first = oggPage(2, 0, std::vector<std::uint8_t>(30, 0x41));
    const std::vector<std::uint8_t> second = oggPage(0, 1, std::vector<std::uint8_t>(200, 0x42));
    std::vector<std::uint8_t> ogg = first;
    ogg.insert(ogg.end(), second.begin(), second.end() - 100);  // cut inside the second page
    std::vector<std::uint8_t> longFirst = first;
    longFirst[27] = 250;  // the first page's segment now runs past the file's end

    // fLaC, then the last metadata block: stream info for 4096 samples of
    // one 16-bit channel, frames of 10 to maxFrame bytes, 44.1 kHz.
    const auto flac = [](std::uint32_t maxFrame) {
        std::vector<std::uint8_t> bytes = {'f',
                                           'L',
                                           'a',
                                           'C',
                                           0x80,
                                           0,
                                           0,
                                           34,
                                           0x10,
                                           0x00,
                                           0x10,
                                           0x00,
                                           0,
                                           0,
                                           10,
                                           std::uint8_t(maxFrame >> 16),
                                           std::uint8_t(maxFrame >> 8),
                                           std::uint8_t(maxFrame),
                                           0x0A,
                                           0xC4,
                                           0x40,
                                           0xF0};
        bytes.resize(4 + 4 + 34, 0);
        return bytes;
    };
    const struct {
        const char* what;
        const char* format;
        std::vector<std::uint8_t> bytes;
        Fit expected;
    } cases[] = {
        {"Ogg cut in its second page", "Ogg", ogg, Fit::Fits},
        {"Ogg whose first page runs past the end", "Ogg", longFirst, Fit::DoesNotFit},
        {"FLAC with frames up to 8 KiB", "FLAC", flac(8192), Fit::Fits},
        {"FLAC whose largest frame cannot be", "FLAC", flac(0xF12345), Fit::DoesNotFit},
    };
    for (const auto& c : cases) {
        const Format* format = formatNamed(c.format);
        ASSERT_NE(format, nullptr) << c.format;
        anshou::testing::MemoryDecodedFile file(c.bytes);
        EXPECT_EQ(format->validate(file), c.expected) << c.what;
    }
}

// A GIF's graphic control block is 4 bytes long, and a GIF holds at least
// one picture: a whole file whose blocks run past its end before one is no
// GIF, while a file read only in part cannot tell.
TEST(MediaFormats, GifBlocksOfFixedSizeAndAFileWithoutAPicture) {
    const std::vector<std::uint8_t> header = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    const std::vector<std::uint8_t> control = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    // One pixel: the clear code, colour 0 and the end code, three bits each.
    const std::vector<std::uint8_t> picture = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    const auto joined = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> bytes;
        for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    };
    std::vector<std::uint8_t> longControl = control;
    longControl[2] = 5;
    std::vector<std::uint8_t> comment = {0x21, 0xFE, 0x40};  // 64 bytes of comment announced
    comment.resize(comment.size() + 20, 'a');
    const std::vector<std::uint8_t> cutInComment = joined({header, comment});
    const Format* format = formatNamed("GIF");
    ASSERT_NE(format, nullptr);
    struct {
        const char* what;
        anshou::testing::MemoryDecodedFile file;
        Fit expected;
    } cases[] = {
        {"whole", anshou::testing::MemoryDecodedFile(joined({header, control, picture})), Fit::Fits},
        {"a control block of 5 bytes",
         anshou::testing::MemoryDecodedFile(joined({header, longControl, picture})), Fit::DoesNotFit},
        {"a whole file ending in a comment", anshou::testing::MemoryDecodedFile(cutInComment),
         Fit::DoesNotFit},
        {"read only up to the comment",
         anshou::testing::MemoryDecodedFile(joined({cutInComment, picture}), 30), Fit::CannotTell},
    };
    for (auto& c : cases) EXPECT_EQ(format->validate(c.file), c.expected) << c.what;
}

}  // namespace
}  // namespace anshou::shapes
