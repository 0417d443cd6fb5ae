#pragma once
// Obliteration of one file: every byte overwritten with zero and flushed to
// the disk, then the file deleted and the deletion made durable.

#include "run_control.hpp"

#include <filesystem>

namespace anshou {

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

// Opens the file for reading and writing (a missing file is created empty),
// overwrites its bytes with zeros from the start without changing its length,
// syncs and closes it, deletes it, then syncs its folder. Any failure throws
// FileError and stops there; bytes already overwritten stay zero. Reports
// the bytes overwritten after each block. Zeroed bytes cannot be given back,
// so a stop request is never honoured once the overwrite has begun.
void ObliterateFile(const std::filesystem::path& path, ObliterationObserver* observer = nullptr,
                    const RunControl& control = noRunControl());

}  // namespace anshou
