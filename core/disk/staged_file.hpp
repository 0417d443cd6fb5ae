#pragma once
// Every output of the tool is written the same way: to a new working file
// beside it, flushed to the disk, and only then renamed over the output, with
// the folder flushed after. A failure or a crash before the rename leaves the
// earlier file at the output byte for byte.
//
// Rules for the output path, checked before anything is created and again
// right before the rename:
// - Nothing is ever written through a link. A link at the output is an entry
//   like any other and is replaced by the new regular file.
// - A folder at the output (or a link to one) is never replaced: EISDIR.
// - An existing file (or the file a link there leads to) that the user may
//   not write is never replaced: EACCES. For root, whom the system lets write
//   anything, "may not write" means a file with no write bit at all.
// - The new file takes the permission bits of the regular file it replaces,
//   also when that file was reached through a link; otherwise the usual ones.
// Errors name the output, the file the user knows of, never the working file.

#include "file_io.hpp"

#include <cstdint>
#include <filesystem>
#include <sys/types.h>

namespace anshou {

// The entry at a path as it stands (a link itself, not what it leads to).
// An inode number freed by a delete is soon given to a new file, so the
// kind of entry and its birth time (where the file system keeps one) take
// part in telling two entries apart.
struct PathEntry {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;  // S_IFMT bits
    std::int64_t bornSeconds = 0;
    std::uint32_t bornNanoseconds = 0;

    // Nothing, when lstat finds nothing or cannot look (the later checks then
    // report why).
    static PathEntry at(const std::filesystem::path& path);
    friend bool operator==(const PathEntry&, const PathEntry&) = default;
};

// Throws the FileError of the rules above when the output may not be
// replaced; touches nothing.
void checkReplaceable(const std::filesystem::path& output);

class StagedFile {
public:
    // What the rename may replace at the output.
    enum class Replace {
        Anything,     // whatever stands there once the rules allow it
        OnlyAgreed,   // only the entry given (or nothing, if it is gone)
    };

    // Checks the output and creates the working file beside it, open for
    // writing (a name with a random part, made with O_EXCL).
    static StagedFile create(const std::filesystem::path& output);
    // As create, but the output must still hold the agreed entry (or nothing)
    // when the new file is put in place; else FileError(Rename, EEXIST) and
    // nothing is replaced.
    static StagedFile createReplacing(const std::filesystem::path& output, const PathEntry& agreed);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the working file unless it was put in place.
    ~StagedFile();

    // The working file; its errors name the output.
    File& file() noexcept { return file_; }
    const std::filesystem::path& output() const noexcept { return output_; }
    const std::filesystem::path& workingPath() const noexcept { return working_; }

    // Gives the working file its final mode, flushes its bytes to the disk
    // (fdatasync) and closes it.
    void finish();
    // Checks the output again (the rules, and the agreed entry).
    void checkStillReplaceable() const;
    // Renames the finished working file over the output. The folder is not
    // flushed here, so that several files can share one flush.
    void putInPlace();

private:
    StagedFile(std::filesystem::path output, std::filesystem::path working, File file,
               Replace replace, PathEntry agreed);
    static StagedFile make(const std::filesystem::path& output, Replace replace, const PathEntry& agreed);

    std::filesystem::path output_;
    std::filesystem::path working_;  // empty once renamed or moved from
    PathEntry made_;                 // the working file this run created
    mode_t mode_ = 0600;             // the new file's, set once its bytes are whole
    File file_;
    Replace replace_;
    PathEntry agreed_;
};

// The one-file case: finish, put in place, flush the folder.
void commit(StagedFile& staged);

}  // namespace anshou
