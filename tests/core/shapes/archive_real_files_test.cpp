// SPDX-License-Identifier: MIT
// The archive validators on the real files a Debian system holds (jars,
// wheels, compressed manuals, static libraries, packages in apt's cache,
// PDFs): with the right answers not one of them is doubted. With the
// realistic slips of the answers, the share caught is printed per kind.

#include "core/shapes/archive_formats.hpp"
#include "core/shapes/ar.hpp"
#include "core/shapes/bzip2.hpp"
#include "core/shapes/gzip.hpp"
#include "core/shapes/pdf.hpp"
#include "core/shapes/seven_zip.hpp"
#include "core/shapes/tar.hpp"
#include "core/shapes/xz.hpp"
#include "core/shapes/zip.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace anshou::shapes {
namespace {

namespace fs = std::filesystem;

// A file on disk decoded with a key that differs from the right one at
// some positions (the right key and the wrong one XORed; empty: right).
class DiskFile final : public DecodedFile {
public:
    DiskFile(const fs::path& path, std::string right, std::string wrong)
        : in_(path, std::ios::binary), right_(std::move(right)), wrong_(std::move(wrong)) {
        size_ = fs::file_size(path);
        prefix_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, 64 * 1024)));
        in_.read(reinterpret_cast<char*>(prefix_.data()), static_cast<std::streamsize>(prefix_.size()));
        slip(prefix_, 0);
    }
    std::uint64_t size() const override { return size_; }
    std::span<const std::uint8_t> prefix() const override { return prefix_; }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset >= size_) return 0;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({out.size(), size_ - offset, kExtraReadBytes - spent_}));
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
        std::span<std::uint8_t> got = out.first(n);
        slip(got, offset);
        spent_ += n;
        return n;
    }

private:
    void slip(std::span<std::uint8_t> bytes, std::uint64_t offset) const {
        if (right_.empty()) return;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] ^= static_cast<std::uint8_t>(right_[(offset + i) % right_.size()] ^
                                                  wrong_[(offset + i) % wrong_.size()]);
        }
    }
    std::ifstream in_;
    std::string right_, wrong_;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> prefix_;
    std::size_t spent_ = 0;
};

struct Slip {
    std::string right, wrong;
};
const Slip kSlips[] = {
    {"\x8D\xB2\x93\xA1"
     "1998",
     "\x8D\xBB\x93\x83"
     "1998"},
    {"pochi1998", "pochi\x82\x50\x82\x58\x82\x58\x82\x57"},
    {"\x82\xB3\x82\xC6\x82\xA4", "\x83\x54\x83\x67\x83\x45"},
    {"tama", "tamo"},
    {"1998\x8D\xB2\x93\xA1",
     "\x8D\xB2\x93\xA1"
     "1998"},
    {"tokyo-shibuya-1998-a", "tokyo-shibuya-1998-b"},
    {"tama", "tama "},
};

struct Kind {
    const char* name;
    std::vector<const char*> folders;
    std::vector<const char*> endings;
    Fit (*validate)(DecodedFile&);
};

// Files of each kind, in the order the folders give them, up to a count;
// ANSHOU_ARCHIVE_SAMPLES may name more folders (colon-separated) to try.
std::vector<fs::path> Collect(const Kind& kind, const std::vector<std::string>& extra, std::size_t most) {
    std::vector<fs::path> found;
    std::vector<std::string> folders(kind.folders.begin(), kind.folders.end());
    folders.insert(folders.end(), extra.begin(), extra.end());
    for (const std::string& folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, error),
             end;
             it != end && found.size() < most; it.increment(error)) {
            if (error) break;
            // Other projects' test data holds archives broken on purpose.
            const std::string stem = it->path().filename().string();
            if (it->is_directory(error) && (stem == "test" || stem == "tests" || stem == "testdata")) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
            const std::string name = it->path().filename().string();
            for (const char* ending : kind.endings) {
                const std::string e = ending;
                if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
                    found.push_back(it->path());
                    break;
                }
            }
        }
    }
    return found;
}

// The members of a few packages from apt's cache, as files of their own:
// their data archives (xz, gzip) and the tar inside.
std::string UnpackPackages(const fs::path& into) {
    std::error_code error;
    fs::create_directories(into, error);
    int made = 0;
    for (fs::directory_iterator it("/var/cache/apt/archives", error), end; it != end && made < 40;
         it.increment(error)) {
        if (error) break;
        if (it->path().extension() != ".deb") continue;
        const std::string deb = it->path().string(), stem = (into / it->path().stem()).string();
        // One command a package, run through the shell: the temporaries cost
        // nothing next to it.
        // NOLINTBEGIN(performance-inefficient-string-concatenation)
        const std::string command = "cd '" + into.string() + "' && ar p '" + deb + "' data.tar.xz > '" +
                                    stem + ".tar.xz' 2>/dev/null; ar p '" + deb + "' data.tar.gz > '" + stem +
                                    ".tar.gz' 2>/dev/null; dpkg-deb --fsys-tarfile '" + deb + "' > '" + stem +
                                    ".tar' 2>/dev/null";
        // NOLINTEND(performance-inefficient-string-concatenation)
        if (std::system(command.c_str()) == 0) ++made;
    }
    // Empty results (a package without that member) are no samples.
    for (fs::directory_iterator it(into, error), end; it != end; it.increment(error)) {
        if (!error && fs::file_size(it->path(), error) == 0) fs::remove(it->path(), error);
    }
    return into.string();
}

TEST(ArchiveRealFiles, RightAnswersNeverDoubted) {
    std::vector<std::string> extra;
    if (const char* more = std::getenv("ANSHOU_ARCHIVE_SAMPLES")) {
        std::string list = more;
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t colon = std::min(list.find(':', at), list.size());
            if (colon > at) extra.push_back(list.substr(at, colon - at));
            at = colon + 1;
        }
    }
    const fs::path unpacked = fs::temp_directory_path() / ("anshou-archives-" + std::to_string(::getpid()));
    extra.push_back(UnpackPackages(unpacked));
    const Kind kinds[] = {
        {"gzip", {"/usr/share/doc", "/usr/share/man"}, {".gz"}, &ValidateGzip},
        {"zip",
         {"/usr/share/java", "/usr/share/python-wheels", "/usr/lib", "/usr/share"},
         {".jar", ".whl", ".zip", ".epub", ".docx", ".odt"},
         &ValidateZip},
        {"tar", {"/usr", "/var/cache"}, {".tar"}, &ValidateTar},
        {"xz", {"/usr", "/var/cache"}, {".xz"}, &ValidateXz},
        {"bzip2", {"/usr", "/var/cache"}, {".bz2"}, &ValidateBzip2},
        {"7z", {"/usr", "/var/cache"}, {".7z"}, &ValidateSevenZip},
        {"ar", {"/usr/lib"}, {".a"}, &ValidateAr},
        {"deb", {"/var/cache/apt/archives"}, {".deb"}, &ValidateDeb},
        {"pdf", {"/usr/share"}, {".pdf"}, &ValidatePdf},
    };
    std::size_t files = 0;
    for (const Kind& kind : kinds) {
        std::size_t right = 0, cannotTell = 0, wrongRuns = 0, caught = 0;
        for (const fs::path& path : Collect(kind, extra, 200)) {
            ++files;
            DiskFile file(path, "", "");
            const Fit fit = kind.validate(file);
            EXPECT_NE(fit, Fit::DoesNotFit) << kind.name << ": " << path;
            ++right;
            if (fit == Fit::CannotTell) ++cannotTell;
            for (const Slip& slip : kSlips) {
                DiskFile wrong(path, slip.right, slip.wrong);
                ++wrongRuns;
                if (kind.validate(wrong) == Fit::DoesNotFit) ++caught;
            }
        }
        std::printf("%-6s %4zu right (%zu cannot tell), %5zu wrong, %5zu caught (%.1f %%)\n", kind.name,
                    right, cannotTell, wrongRuns, caught,
                    wrongRuns ? 100.0 * static_cast<double>(caught) / static_cast<double>(wrongRuns) : 0.0);
    }
    std::error_code ignored;
    fs::remove_all(unpacked, ignored);
    if (files == 0) GTEST_SKIP() << "no archives on this system to try";
}

}  // namespace
}  // namespace anshou::shapes
