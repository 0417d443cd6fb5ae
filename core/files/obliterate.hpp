// SPDX-License-Identifier: MIT
#pragma once
// Obliteration of one file: every byte overwritten with zero and flushed to
// the disk, then the file deleted and the deletion made durable.
//
// Only the file the user chose and confirmed is ever touched. It is opened
// before the confirmation and kept open; after it, the path must still name
// that same file. A symbolic link, a file with other names (hard links) and
// anything that is not a regular file are refused, since zeroing them would
// destroy data under names the user never chose.

#include "core/disk/file_io.hpp"
#include "core/disk/run_control.hpp"

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace anshou {

// Why a chosen file is not obliterated, or not all the way.
class ObliterationRefused : public std::runtime_error {
public:
    enum class Reason {
        SymbolicLink,  // the path is a link; linkTarget() is what it points to
        OtherNames,    // the file has otherNames() more hard links
        Replaced,      // after the confirmation the path named another file; nothing was touched
        // The file was zeroed, but by then its name named another file (or
        // nothing), so nothing was deleted.
        RenamedWhileOverwritten,
    };

    ObliterationRefused(Reason reason, std::filesystem::path path, std::filesystem::path linkTarget = {},
                        std::uint64_t otherNames = 0);

    Reason reason() const noexcept { return reason_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    const std::filesystem::path& linkTarget() const noexcept { return linkTarget_; }
    std::uint64_t otherNames() const noexcept { return otherNames_; }

private:
    Reason reason_;
    std::filesystem::path path_;
    std::filesystem::path linkTarget_;
    std::uint64_t otherNames_;
};

// Lets a caller look on between the steps; the default does nothing.
class ObliterationObserver {
public:
    virtual ~ObliterationObserver() = default;
    // After the zeros reached the disk (path is the file), and after the
    // deletion did (path is its folder).
    virtual void afterSync(const std::filesystem::path& path) { (void)path; }
    // The file is closed, all zeros, and about to be deleted.
    virtual void beforeDelete(const std::filesystem::path& path) { (void)path; }
};

// A file chosen for obliteration: open, checked, and not yet touched.
class FileToObliterate {
public:
    // Opens path for reading and writing, never creating it and never
    // following a link at the path itself. A missing file throws FileError
    // (ENOENT), anything but a regular file FileError (EISDIR or ENOTSUP);
    // a link or a file with other names throws ObliterationRefused.
    static FileToObliterate open(const std::filesystem::path& path);

    const std::filesystem::path& path() const noexcept { return file_.path(); }

private:
    friend void ObliterateFile(FileToObliterate chosen, ObliterationObserver* observer,
                               const RunControl& control);
    explicit FileToObliterate(File file) : file_(std::move(file)) {}
    File file_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// Checks that the path still names the chosen file and that it has gained
// no other name (else ObliterationRefused, nothing touched, or FileError
// ENOENT when nothing is there any more), overwrites its bytes with zeros
// from the start without changing its length (only its regions with data:
// holes read as zeros already), syncs and closes it, checks
// its name once more, deletes it, then syncs its folder. Any failure throws
// and stops there; bytes already overwritten stay zero, and a failed write
// tells in bytesDone() up to where the file reads as zeros. Reports the bytes
// overwritten after each block. Zeroed bytes cannot be given back, so a stop
// request is never honoured once the overwrite has begun.
void ObliterateFile(FileToObliterate chosen, ObliterationObserver* observer = nullptr,
                    const RunControl& control = noRunControl());

// Opens and obliterates at once, for callers that ask nobody in between.
void ObliterateFile(const std::filesystem::path& path, ObliterationObserver* observer = nullptr,
                    const RunControl& control = noRunControl());

}  // namespace anshou
