// SPDX-License-Identifier: MIT
#include "core/files/obliterate.hpp"

#include "core/disk/aligned_bytes.hpp"
#include "core/disk/released_writeback.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace anshou {

namespace fs = std::filesystem;
using Reason = ObliterationRefused::Reason;

namespace {

// Zeros go out in writes of this size, with writeback started as they go
// and the zeros dropped from the cache once on the disk (ReleasingPacer):
// larger writes made the overwrite several times slower, and so did writes
// that bypass the cache (O_DIRECT), however many were in flight.
// Never FALLOC_FL_ZERO_RANGE: on some file systems it only marks the blocks
// as zero and leaves the old bytes on the device.
constexpr std::size_t kZeroWriteSize = 64 * 1024;

// The source of every zero written. Never written itself, so it takes no
// memory of its own, and an overwrite allocates nothing.
alignas(kPageAlignment) const std::array<std::uint8_t, kZeroWriteSize> kZeros{};

std::string describe(Reason reason, const fs::path& path) {
    switch (reason) {
        case Reason::SymbolicLink:
            return "refused to obliterate the symbolic link " + path.string();
        case Reason::OtherNames:
            return "refused to obliterate " + path.string() + ": it has other names";
        case Reason::Replaced:
            return "refused to obliterate " + path.string() + ": it was replaced";
        case Reason::RenamedWhileOverwritten:
            return "zeroed but did not delete " + path.string() + ": its name changed meanwhile";
    }
    return "refused to obliterate " + path.string();
}

// What stands at path itself, links not followed; nothing there is ENOENT.
struct stat entryAt(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw FileError(errno == ENOENT ? FileOp::Open : FileOp::Inspect, path, errno);
    return st;
}

[[noreturn]] void refuseLink(const fs::path& path) {
    std::error_code unknown;  // an unreadable link is still refused, its target left empty
    throw ObliterationRefused(Reason::SymbolicLink, path, fs::read_symlink(path, unknown));
}

// Checks made on the open file, before the confirmation and again after it.
void refuseUnlessSoleRegularFile(const struct stat& st, const fs::path& path) {
    if (!S_ISREG(st.st_mode)) throw FileError(FileOp::Open, path, ENOTSUP);
    if (st.st_nlink > 1) throw ObliterationRefused(Reason::OtherNames, path, {}, st.st_nlink - 1);
}

bool sameFile(const struct stat& st, std::uint64_t device, std::uint64_t inode) {
    return static_cast<std::uint64_t>(st.st_dev) == device && static_cast<std::uint64_t>(st.st_ino) == inode;
}

}  // namespace

ObliterationRefused::ObliterationRefused(Reason reason, fs::path path, fs::path linkTarget,
                                         std::uint64_t otherNames)
    : std::runtime_error(describe(reason, path)),
      reason_(reason),
      path_(std::move(path)),
      linkTarget_(std::move(linkTarget)),
      otherNames_(otherNames) {}

FileToObliterate FileToObliterate::open(const fs::path& path) {
    // Decided before opening: opening a device can itself act (a watchdog
    // starts counting, a tape rewinds), and a link must not reach its target.
    const struct stat entry = entryAt(path);
    if (S_ISLNK(entry.st_mode)) refuseLink(path);
    if (S_ISDIR(entry.st_mode)) throw FileError(FileOp::Open, path, EISDIR);
    refuseUnlessSoleRegularFile(entry, path);

    File file;
    try {
        file = File::open(path, File::Mode::ReadWriteExistingNoFollow);
    } catch (const FileError& error) {
        // Made a link since the look above.
        if (error.errorCode() == ELOOP && S_ISLNK(entryAt(path).st_mode)) refuseLink(path);
        throw;
    }
    // The open file is what counts from here on, whatever the path names now.
    const struct stat opened = file.status();
    refuseUnlessSoleRegularFile(opened, path);
    FileToObliterate chosen(std::move(file));
    chosen.device_ = static_cast<std::uint64_t>(opened.st_dev);
    chosen.inode_ = static_cast<std::uint64_t>(opened.st_ino);
    return chosen;
}

void ObliterateFile(FileToObliterate chosen, ObliterationObserver* observer, const RunControl& control) {
    ObliterationObserver none;
    ObliterationObserver& watch = observer ? *observer : none;
    File& file = chosen.file_;
    const fs::path path = file.path();

    // The user confirmed the file the name stood for when the question came
    // up; a name pointed at another file since then must not pass for it.
    if (!sameFile(entryAt(path), chosen.device_, chosen.inode_))
        throw ObliterationRefused(Reason::Replaced, path);
    const struct stat now = file.status();
    refuseUnlessSoleRegularFile(now, path);  // a name may have been added meanwhile

    const std::int64_t length = now.st_size;
    // Holes read as zeros already and hold nothing of the file: only the
    // regions with data are overwritten, so that a sparse file does not
    // fill the disk. Where the system cannot tell, all of it is data.
    std::int64_t zeroedTo = 0;  // every byte before this reads as zero
    bool reportedEnd = false;
    std::int64_t reportedAt = 0;
    ReleasingPacer writeback(file);
    try {
        while (zeroedTo < length) {
            const int fd = file.descriptor();
            off_t data = ::lseek(fd, zeroedTo, SEEK_DATA);
            if (data < 0 && errno == ENXIO) break;  // only a hole is left
            off_t hole = data < 0 ? length : ::lseek(fd, data, SEEK_HOLE);
            if (data < 0) data = zeroedTo;
            if (hole < 0 || hole > length) hole = length;
            if (::lseek(fd, data, SEEK_SET) != data) throw FileError(FileOp::Write, path, errno);
            for (std::int64_t at = data; at < hole;) {
                const auto count = static_cast<std::size_t>(
                    std::min<std::int64_t>(hole - at, static_cast<std::int64_t>(kZeros.size())));
                zeroedTo = at;
                try {
                    file.write({kZeros.data(), count});
                } catch (FileError& error) {
                    zeroedTo = at + static_cast<std::int64_t>(error.partialWrite());
                    throw;
                }
                at += static_cast<std::int64_t>(count);
                zeroedTo = at;
                writeback.wrote(static_cast<std::uint64_t>(at));
                // Once a block, as every long run reports.
                if (at - reportedAt >= static_cast<std::int64_t>(kBlockSize) || at == hole) {
                    control.report(static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(length));
                    reportedAt = at;
                    reportedEnd = at == length;
                }
            }
            zeroedTo = std::max<std::int64_t>(zeroedTo, hole);
        }
        zeroedTo = length;
        writeback.finish();
    } catch (FileError& error) {
        // A failure on the way to the disk knows how far the disk holds zeros.
        const auto onDisk = error.bytesDone();
        if (onDisk) zeroedTo = std::min(zeroedTo, static_cast<std::int64_t>(*onDisk));
        error.setBytesDone(static_cast<std::uint64_t>(zeroedTo));
        throw;
    }
    // A file that ends in a hole: its last block reported was not its end.
    if (length > 0 && zeroedTo == length && !reportedEnd)
        control.report(static_cast<std::uint64_t>(length), static_cast<std::uint64_t>(length));
    // Zeros left in the page cache may never reach the disk once the file is
    // deleted, so they are flushed while the file still exists.
    file.sync();
    watch.afterSync(path);
    file.close();

    watch.beforeDelete(path);
    // The name is deleted, not the open file: it must still be this file's.
    // A few system calls separate this look from the deletion; nothing
    // narrower is offered for deleting one name of one file.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !sameFile(entry, chosen.device_, chosen.inode_))
        throw ObliterationRefused(Reason::RenamedWhileOverwritten, path);
    removeFile(path);
    const fs::path folder = parentDirectory(path);
    syncDirectory(folder);
    watch.afterSync(folder);
}

void ObliterateFile(const fs::path& path, ObliterationObserver* observer, const RunControl& control) {
    ObliterateFile(FileToObliterate::open(path), observer, control);
}

}  // namespace anshou
