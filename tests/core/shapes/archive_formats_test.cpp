// SPDX-License-Identifier: MIT
// The archive validators on real files made at test time with the tools
// that make them (gzip, zip, tar, xz, bzip2, 7z, ar, dpkg-deb; a PDF made
// here with zlib): each right file fits, also seen through a short prefix,
// and each realistic slip of the answers (the file decoded with a key that
// differs from the right one) does not.

#include "core/shapes/archive_formats.hpp"
#include "core/shapes/ar.hpp"
#include "core/shapes/bzip2.hpp"
#include "core/shapes/gzip.hpp"
#include "core/shapes/pdf.hpp"
#include "core/shapes/seven_zip.hpp"
#include "core/shapes/tar.hpp"
#include "core/shapes/xz.hpp"
#include "core/shapes/zip.hpp"
#include "tests/support/memory_decoded_file.hpp"
#include "tests/support/scratch_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace anshou::shapes {
namespace {

using testing::MemoryDecodedFile;
using testing::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

// Answers as their code page 932 bytes: the right ones and a slip of each
// kind people make (the input method's other candidate, a full-width digit,
// hiragana for katakana, a wrong last letter, two answers swapped, one
// letter wrong in long answers).
struct Slip {
    const char* what;
    std::string right, wrong;
};
const Slip kSlips[] = {
    {"other candidate",
     "\x8D\xB2\x93\xA1"
     "1998",
     "\x8D\xBB\x93\x83"
     "1998"},
    {"full-width digits", "pochi1998", "pochi\x82\x50\x82\x58\x82\x58\x82\x57"},
    {"katakana for hiragana", "\x82\xB3\x82\xC6\x82\xA4", "\x83\x54\x83\x67\x83\x45"},
    {"last letter", "tama", "tamo"},
    {"answers swapped", "1998\x8D\xB2\x93\xA1",
     "\x8D\xB2\x93\xA1"
     "1998"},
    {"one letter of many", "tokyo-shibuya-1998-a", "tokyo-shibuya-1998-b"},
};

// The file as a restoration with the wrong answers would see it: encoded
// with the right key, decoded with the wrong one.
Bytes Slipped(const Bytes& file, const Slip& slip) {
    Bytes out(file);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] ^=
            static_cast<std::uint8_t>(slip.right[i % slip.right.size()] ^ slip.wrong[i % slip.wrong.size()]);
    }
    return out;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Text that compresses as real text does, and bytes that do not compress.
std::string SomeText(std::size_t lines) {
    std::string text;
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < lines; ++i) {
        seed = seed * 1103515245 + 12345;
        text += "line " + std::to_string(i) + ": value " + std::to_string(seed >> 8) + " of the ledger, " +
                std::to_string(seed % 977) + " yen\n";
    }
    return text;
}
std::string SomeNoise(std::size_t size) {
    std::string noise(size, '\0');
    std::uint64_t seed = 0x9E3779B97F4A7C15;
    for (char& c : noise) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        c = static_cast<char>(seed);
    }
    return noise;
}

// A PDF with a classic cross-reference table and one large deflated page.
std::string MakePdf() {
    std::string page;
    std::uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525 + 1013904223;
        page += std::to_string(seed % 600) + " " + std::to_string((seed >> 10) % 800) + " m " +
                std::to_string((seed >> 3) % 600) + " " + std::to_string((seed >> 13) % 800) + " l S\n";
    }
    uLongf packedSize = compressBound(page.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(page.data()), page.size(), 6);
    packed.resize(packedSize);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
            "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

struct Sample {
    const char* file;
    Fit (*validate)(DecodedFile&);
};
// Large files reach past the prefix, small ones end inside it (their
// trailers and end records then come from the prefix).
const Sample kSamples[] = {
    {"big.txt.gz", &ValidateGzip},     {"small.txt.gz", &ValidateGzip}, {"archive.zip", &ValidateZip},
    {"small.zip", &ValidateZip},       {"streamed.zip", &ValidateZip},  {"letter.docx", &ValidateZip},
    {"book.epub", &ValidateZip},       {"tool.jar", &ValidateZip},      {"ustar.tar", &ValidateTar},
    {"gnu.tar", &ValidateTar},         {"v7.tar", &ValidateTar},        {"big.txt.xz", &ValidateXz},
    {"small.txt.xz", &ValidateXz},     {"big.txt.bz2", &ValidateBzip2}, {"small.txt.bz2", &ValidateBzip2},
    {"archive.7z", &ValidateSevenZip}, {"library.a", &ValidateAr},      {"package-xz.deb", &ValidateDeb},
    {"package-gz.deb", &ValidateDeb},  {"document.pdf", &ValidatePdf},
};

// The tools write the samples once for all tests.
class ArchiveSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<ScratchDir>();
        testing::spit(*dir_ / "big.txt", SomeText(12000));
        testing::spit(*dir_ / "small.txt", SomeText(60));
        testing::spit(*dir_ / "noise.bin", SomeNoise(30000));
        testing::spit(*dir_ / "document.pdf", MakePdf());
        const std::string d = "cd '" + dir_->path().string() + "' && ";
        const char* commands[] = {
            "gzip -9 -n -c big.txt > big.txt.gz && gzip -n -c small.txt > small.txt.gz",
            "zip -q -X archive.zip big.txt noise.bin small.txt && zip -q -X small.zip small.txt noise.bin",
            // Written to a pipe, zipfile follows each member with a data descriptor.
            "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.stdout.buffer,'w',zipfile.ZIP_DEFLATED); "
            "[z.write(n) for n in ('small.txt','noise.bin','big.txt')]; z.close()\" | cat > streamed.zip",
            // Documents built on zip, each with the first member that shows its kind.
            "python3 -c \"import zipfile; z=zipfile.ZipFile('letter.docx','w',zipfile.ZIP_DEFLATED); "
            "z.writestr('[Content_Types].xml','<Types/>'); z.write('big.txt','word/document.xml'); z.close(); "
            "z=zipfile.ZipFile('book.epub','w'); z.writestr('mimetype','application/epub+zip'); "
            "z.write('small.txt','OEBPS/text.xhtml',zipfile.ZIP_DEFLATED); z.close(); "
            "z=zipfile.ZipFile('tool.jar','w',zipfile.ZIP_DEFLATED); z.writestr('META-INF/MANIFEST.MF','Manifest-Version: 1.0'); "
            "z.write('noise.bin','a/B.class'); z.close()\"",
            "tar --format=ustar --mtime=@0 --owner=0 --group=0 -cf ustar.tar small.txt noise.bin big.txt",
            "tar --format=gnu -cf gnu.tar small.txt big.txt && tar --format=v7 -cf v7.tar noise.bin small.txt",
            "xz -6 -c big.txt > big.txt.xz && xz -c small.txt > small.txt.xz",
            "bzip2 -c big.txt > big.txt.bz2 && bzip2 -c small.txt > small.txt.bz2",
            "7z a -bd -bso0 archive.7z small.txt noise.bin big.txt",
            "ar rcD library.a small.txt noise.bin big.txt",
            "mkdir -p pkg/DEBIAN pkg/usr/share/sample && cp big.txt noise.bin pkg/usr/share/sample/ && "
            "printf 'Package: sample\\nVersion: 1.0\\nArchitecture: all\\nMaintainer: A <a@b.c>\\n"
            "Description: sample\\n' > pkg/DEBIAN/control && "
            "dpkg-deb --root-owner-group -Zxz -b pkg package-xz.deb >/dev/null && "
            "dpkg-deb --root-owner-group -Zgzip -b pkg package-gz.deb >/dev/null",
        };
        for (const char* command : commands) {
            if (std::system((d + command + " 2>/dev/null").c_str()) != 0) {
                missing_ = std::string("could not make samples with: ") + command +
                           " (scripts/deps.sh installs the tools)";
                return;
            }
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << missing_;
    }
    static Bytes Read(const char* name) { return ToBytes(testing::slurp(*dir_ / name)); }

    static inline std::unique_ptr<ScratchDir> dir_;
    static inline std::string missing_;
};

TEST_F(ArchiveSamples, RightFilesFitAndSlipsDoNot) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        const Bytes file = Read(sample.file);
        MemoryDecodedFile right(file);
        EXPECT_EQ(sample.validate(right), Fit::Fits);
        EXPECT_LE(right.extraBytesRead(), 32u * 1024);
        for (const Slip& slip : kSlips) {
            MemoryDecodedFile wrong(Slipped(file, slip));
            EXPECT_EQ(sample.validate(wrong), Fit::DoesNotFit) << slip.what;
        }
    }
}

// However short the prefix, a right file is never doubted.
TEST_F(ArchiveSamples, ShortPrefixesNeverDoubtRightFiles) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        const Bytes file = Read(sample.file);
        for (const std::size_t prefix : {0, 1, 9, 100, 511, 600, 3000, 20000}) {
            MemoryDecodedFile cut(file, prefix);
            EXPECT_NE(sample.validate(cut), Fit::DoesNotFit) << prefix;
        }
    }
}

// The read budget is shared by all validators of one check: one that finds
// it spent, or nearly, must not doubt a right file for the bytes it lacks.
TEST_F(ArchiveSamples, SpentReadBudgetNeverDoubtsRightFiles) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        const Bytes file = Read(sample.file);
        for (const std::size_t spent : {kExtraReadBytes, kExtraReadBytes - 20, kExtraReadBytes - 5000}) {
            for (const std::size_t prefix : {std::size_t{3000}, std::size_t{64 * 1024}}) {
                MemoryDecodedFile tired(file, prefix);
                std::vector<std::uint8_t> sink(spent);
                tired.readAt(0, sink);
                EXPECT_NE(sample.validate(tired), Fit::DoesNotFit) << spent << " spent, prefix " << prefix;
            }
        }
    }
}

// Each kind of the group announces itself by its first bytes and is found
// in the table by its MIME type.
TEST_F(ArchiveSamples, TableNamesEachKind) {
    const std::map<std::string, std::string> kinds = {
        {"big.txt.gz", "application/gzip"},
        {"archive.zip", "application/zip"},
        {"letter.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"book.epub", "application/epub+zip"},
        {"tool.jar", "application/x-java-archive"},
        {"ustar.tar", "application/x-tar"},
        {"v7.tar", "application/x-tar"},
        {"big.txt.xz", "application/x-xz"},
        {"big.txt.bz2", "application/x-bzip"},
        {"archive.7z", "application/x-7z-compressed"},
        {"library.a", "application/x-archive"},
        {"package-xz.deb", "application/vnd.debian.binary-package"},
        {"document.pdf", "application/pdf"},
    };
    for (const auto& [name, mime] : kinds) {
        SCOPED_TRACE(name);
        const Bytes file = Read(name.c_str());
        const Format* announced = nullptr;
        for (const Format& format : ArchiveFormats()) {
            if (format.announces(file)) {
                announced = &format;
                break;
            }
        }
        ASSERT_NE(announced, nullptr);
        // Only one kind claims the bytes, so that the check judges them once.
        EXPECT_EQ(std::count_if(ArchiveFormats().begin(), ArchiveFormats().end(),
                                [&](const Format& f) { return f.announces(file); }),
                  1);
        EXPECT_NE(std::find(announced->mimeTypes.begin(), announced->mimeTypes.end(), mime),
                  announced->mimeTypes.end());
    }
    // The office documents are zips by name.
    bool docx = false;
    for (const Format& format : ArchiveFormats()) {
        for (const std::string_view mime : format.mimeTypes) {
            docx =
                docx || (mime == "application/vnd.openxmlformats-officedocument.wordprocessingml.document" &&
                         format.validate == &ValidateZip);
        }
    }
    EXPECT_TRUE(docx);
}

}  // namespace
}  // namespace anshou::shapes
