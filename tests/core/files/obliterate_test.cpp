// SPDX-License-Identifier: MIT
#include "core/files/obliterate.hpp"

#include "tests/support/child_process.hpp"
#include "core/disk/file_io.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The test links with write, fdatasync and fsync wrapped, so it sees every
// write and flush that reaches the system, named by the file or folder.
std::vector<std::string> g_events;
// Keyed by the bare file name, without its folder, and filled only in the process that writes, so
// writes made in a child process never show up here.
std::map<std::string, long long> g_bytesWritten;

// Resolves the descriptor through its link under /proc and keeps the last part of the path, which
// works for a file and for an opened folder alike. It must run while the descriptor is open, since
// read_symlink throws otherwise.
std::string nameOf(int fd) {
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename();
}
}  // namespace

// With the linker's wrap option, calls to write land in the __wrap_ function and the __real_ name
// reaches the system's own. C linkage keeps both names unmangled, as the linker matches them by
// exact spelling.
extern "C" ssize_t __real_write(int fd, const void* data, size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t count) {
    const ssize_t written = __real_write(fd, data, count);
    // Adds what the system accepted, not what was asked for, so a short write counts only its real
    // bytes. A failed write skips the lookup, which leaves errno as the caller needs it.
    if (written > 0) g_bytesWritten[nameOf(fd)] += written;
    return written;
}
extern "C" int __real_fdatasync(int fd);
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fdatasync(int fd) {
    // Noted before the real call, so an entry proves that the flush was asked for, not that it
    // succeeded.
    g_events.push_back("fdatasync " + nameOf(fd));
    return __real_fdatasync(fd);
}
extern "C" int __wrap_fsync(int fd) {
    g_events.push_back("fsync " + nameOf(fd));
    return __real_fsync(fd);
}

namespace anshou {
namespace {

namespace fs = std::filesystem;
using testing::becomeOrdinaryUser;
using testing::ChildOutcome;
using testing::fileErrorInChild;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Notes the steps, among the flushes, and what the file holds at each.
class Recorder : public ObliterationObserver {
public:
    // The records are global and earlier tests leave entries in them. Create the recorder after
    // the test has prepared its files, or the bytes of that preparation are counted as
    // overwriting.
    Recorder() {
        g_events.clear();
        g_bytesWritten.clear();
    }
    // A reference, not a copy: the observer's steps and the wrapped flushes land in one list,
    // which is what lets a test check their order against each other.
    std::vector<std::string>& events = g_events;

    // Called for the file and later for its folder. Only a regular file is read, so the folder's
    // call leaves the bytes seen at the file's own sync in place.
    void afterSync(const fs::path& path) override {
        events.push_back("sync " + path.filename().string());
        if (fs::is_regular_file(path)) bytesAtSync = readBytes(path);
    }
    // Reads through the path, which still works here because the name has not been removed yet.
    void beforeDelete(const fs::path& path) override {
        events.push_back("delete " + path.filename().string());
        bytesBeforeDelete = readBytes(path);
    }
    std::string bytesAtSync;
    std::string bytesBeforeDelete;
};

// Counts names directly in the folder; a link counts as one entry, even a dangling one.
std::size_t entriesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(ObliterateFile, OverwritesEveryByteOnceSyncsThenDeletes) {
    // An empty file, one shorter than a block, and two whole blocks followed by a three-byte rest,
    // so the loop's end is tried on and off a block boundary.
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, 2 * kBlockSize + 3}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const fs::path file = dir.file("secret");
        writeBytes(file, std::string(length, '\xAB'));

        Recorder recorder;
        // Passes the path itself, so the opening and the overwriting happen in one call; the
        // recorder only watches.
        ObliterateFile(file, &recorder);
        // Each byte is written once: no more, and nothing at all when empty.
        EXPECT_EQ(g_bytesWritten["secret"], static_cast<long long>(length));

        const std::string zeros(length, '\0');
        EXPECT_EQ(recorder.bytesAtSync, zeros);
        EXPECT_EQ(recorder.bytesBeforeDelete, zeros);
        const std::string folder = dir.path().filename().string();
        // The order is the point: the zeros are flushed before the name goes, or a crash could
        // leave the old bytes on the disk with no name to reach them. The folder's fsync then
        // makes the removal itself last.
        EXPECT_EQ(recorder.events,
                  (std::vector<std::string>{"fdatasync secret", "sync secret", "delete secret",
                                            "fsync " + folder, "sync " + folder}));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(ObliterateFile, MissingFileIsNeverCreated) {
    TempDir dir;
    const fs::path file = dir.file("vanished");
    try {
        ObliterateFile(file);
        FAIL() << "a missing file was obliterated";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Open);
        EXPECT_EQ(error.path(), file);
        EXPECT_EQ(error.errorCode(), ENOENT);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A name for a file that also exists under other names, or a link to one:
// zeroing it would destroy what those other names hold.
TEST(ObliterateFile, LinksAndFilesWithOtherNamesAreRefusedUntouched) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& chosen, const fs::path& other)> plant;
        ObliterationRefused::Reason reason;
        // Names besides the chosen one: a file with three hard links in all gives 2.
        std::uint64_t otherNames;
        bool linkTargetNamed;
    };
    using Reason = ObliterationRefused::Reason;
    const Case cases[] = {
        {"symbolic link to a file",
         [](const fs::path& chosen, const fs::path& other) { fs::create_symlink(other, chosen); },
         Reason::SymbolicLink, 0, true},
        {"dangling symbolic link",
         [](const fs::path& chosen, const fs::path& other) {
             // Nothing exists at the target, yet the expected answer is a refusal for the link and
             // not ENOENT, so the link itself has to be noticed rather than followed.
             fs::create_symlink(other.parent_path() / "nothing", chosen);
         },
         Reason::SymbolicLink, 0, false},
        {"hard link",
         [](const fs::path& chosen, const fs::path& other) { fs::create_hard_link(other, chosen); },
         Reason::OtherNames, 1, false},
        {"two more hard links",
         [](const fs::path& chosen, const fs::path& other) {
             fs::create_hard_link(other, chosen);
             fs::create_hard_link(other, other.parent_path() / "third");
         },
         Reason::OtherNames, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path chosen = dir.file("chosen");
        const fs::path other = dir.file("other");
        writeBytes(other, "kept under another name");
        c.plant(chosen, other);
        // Counted after planting, so the links made by the case are part of the expected number.
        const std::size_t before = entriesIn(dir.path());
        try {
            ObliterateFile(chosen);
            ADD_FAILURE() << "obliterated";
        } catch (const ObliterationRefused& refusal) {
            EXPECT_EQ(refusal.reason(), c.reason);
            EXPECT_EQ(refusal.path(), chosen);
            EXPECT_EQ(refusal.otherNames(), c.otherNames);
            if (c.reason == Reason::SymbolicLink) {
                EXPECT_EQ(refusal.linkTarget(), fs::read_symlink(chosen));
            }
        }
        EXPECT_EQ(readBytes(other), "kept under another name");
        // symlink_status looks at the link itself; a plain exists would follow the dangling one
        // and report it as gone.
        EXPECT_TRUE(fs::exists(fs::symlink_status(chosen)));
        EXPECT_EQ(entriesIn(dir.path()), before);
        if (c.linkTargetNamed) {
            EXPECT_EQ(fs::read_symlink(chosen), other);
        }
    }
}

// What the path names changes between the opening (before the question) and
// the obliteration (after the answer).
TEST(ObliterateFile, PathChangedAfterTheOpeningTouchesNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& chosen, const fs::path& other)> change;
        std::optional<ObliterationRefused::Reason> reason;  // none: FileError ENOENT
    };
    using Reason = ObliterationRefused::Reason;
    const Case cases[] = {
        {"moved away",
         [](const fs::path& chosen, const fs::path&) { fs::rename(chosen, chosen.string() + ".moved"); },
         std::nullopt},
        {"swapped for a link to another file",
         [](const fs::path& chosen, const fs::path& other) {
             // The file opened earlier lives on under the .moved name. Every case leaves that name
             // behind, so the check after the attempt can read the confirmed file in the same way
             // for all of them.
             fs::rename(chosen, chosen.string() + ".moved");
             fs::create_symlink(other, chosen);
         },
         Reason::Replaced},
        {"another file put in its place",
         [](const fs::path& chosen, const fs::path& other) {
             fs::rename(chosen, chosen.string() + ".moved");
             // The copy is a regular file with a single name, so neither the link check nor the
             // count of names can tell it apart; only comparing it with the file opened earlier
             // can.
             fs::copy_file(other, chosen);
         },
         Reason::Replaced},
        {"given another name",
         [](const fs::path& chosen, const fs::path&) {
             // The path still leads to the opened file, but it now has two names, and zeroing it
             // would also destroy what the .moved name shows.
             fs::create_hard_link(chosen, chosen.string() + ".moved");
         },
         Reason::OtherNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path chosen = dir.file("chosen");
        const fs::path other = dir.file("other");
        writeBytes(chosen, "the confirmed file");
        writeBytes(other, "another file");
        // Opened before the change and handed over by move, so ObliterateFile has to compare the
        // file it already holds with what the path names now.
        FileToObliterate opened = FileToObliterate::open(chosen);
        c.change(chosen, other);
        try {
            ObliterateFile(std::move(opened));
            ADD_FAILURE() << "obliterated";
        } catch (const ObliterationRefused& refusal) {
            ASSERT_TRUE(c.reason);
            EXPECT_EQ(refusal.reason(), *c.reason);
            EXPECT_EQ(refusal.path(), chosen);
        } catch (const FileError& error) {
            EXPECT_FALSE(c.reason);
            EXPECT_EQ(error.errorCode(), ENOENT);
            EXPECT_EQ(error.path(), chosen);
        }
        EXPECT_EQ(readBytes(chosen.string() + ".moved"), "the confirmed file");
        EXPECT_EQ(readBytes(other), "another file");
        // Only the moved-away case has no reason, and there the name must stay free: the attempt
        // may not create a new file at it.
        if (!c.reason) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(chosen)));
        }
    }
}

// Renamed while the zeros were written: the zeros stay, but the name now
// stands for another file, which must not be deleted.
TEST(ObliterateFile, NameTakenByAnotherFileBeforeTheDeleteIsKept) {
    class Swapper : public ObliterationObserver {
    public:
        // Runs after the overwriting and before the removal, the last moment at which the name can
        // change hands under the observer's eyes.
        void beforeDelete(const fs::path& path) override {
            fs::rename(path, path.string() + ".moved");
            writeBytes(path, "a new file under the old name");
        }
    } swapper;
    TempDir dir;
    const fs::path chosen = dir.file("chosen");
    writeBytes(chosen, "secret");
    try {
        ObliterateFile(chosen, &swapper);
        FAIL() << "no refusal";
    } catch (const ObliterationRefused& refusal) {
        EXPECT_EQ(refusal.reason(), ObliterationRefused::Reason::RenamedWhileOverwritten);
    }
    // The six bytes of "secret" are zeros under the new name, since the overwriting follows the
    // opened file and not its path.
    EXPECT_EQ(readBytes(chosen.string() + ".moved"), std::string(6, '\0'));
    EXPECT_EQ(readBytes(chosen), "a new file under the old name");
}

TEST(ObliterateFile, FolderIsRefusedAndKept) {
    TempDir dir;
    fs::create_directory(dir.file("folder"));
    try {
        ObliterateFile(dir.file("folder"));
        FAIL() << "a folder was obliterated";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Open);
        EXPECT_EQ(error.path(), dir.file("folder"));
        EXPECT_EQ(error.errorCode(), EISDIR);
    }
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
}

TEST(ObliterateFile, PipesAndDevicesAreRefusedAndKept) {
    // A device such as /dev/null must never be unlinked by an obliteration,
    // nor even opened: opening some devices already acts.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        // Tried in a child without root's rights: should the refusal ever
        // break, the test must not cost this machine its /dev/null.
        bool asOrdinaryUser;
    };
    for (const Case& c : {Case{dir.file("pipe"), false}, Case{"/dev/null", true}}) {
        SCOPED_TRACE(c.path);
        // Compared again afterwards, so a path that was removed or turned into a regular file is
        // noticed even if the right error came back.
        const auto type = fs::symlink_status(c.path).type();
        const ChildOutcome outcome = fileErrorInChild(
            [&] {
                if (c.asOrdinaryUser) becomeOrdinaryUser();
            },
            [&] { ObliterateFile(c.path); });
        EXPECT_TRUE(outcome.threw) << "obliterated";
        EXPECT_EQ(outcome.op, FileOp::Open);
        EXPECT_EQ(fs::path(outcome.path), c.path);
        EXPECT_EQ(outcome.errorCode, ENOTSUP);
        EXPECT_EQ(fs::symlink_status(c.path).type(), type);
    }
}

TEST(ObliterateFile, FailedDeleteLeavesTheFileZeroed) {
    // The child may overwrite the file but not remove it from its folder: as
    // root the folder stays root's and the child runs as nobody, who owns the
    // file; otherwise the folder is simply not writable.
    TempDir dir;
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    // Lets the other user pass through the outer folder; without it the child could fail on the
    // way to the file, and the error would not be about deleting.
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path folder = dir.file("locked");
    fs::create_directory(folder);
    const fs::path file = folder / "secret";
    writeBytes(file, "hello");
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    }
    // Removing a name needs write permission on the folder, not on the file. With 0755 only root
    // may write there, which shuts out nobody; with 0555 even the owner may not.
    fs::permissions(folder, fs::perms(root ? 0755 : 0555));

    const ChildOutcome outcome =
        testing::fileErrorInChild(testing::becomeOrdinaryUser, [&] { ObliterateFile(file); });
    // Write permission comes back before the checks, so the folder's contents can be removed when
    // the test ends, whatever the checks find.
    fs::permissions(folder, fs::perms(0755));
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, FileOp::Delete);
    EXPECT_EQ(outcome.errorCode, EACCES);
    EXPECT_EQ(readBytes(file), std::string(5, '\0'));
}

TEST(ObliterateFile, FailedWriteKeepsTheZerosAlreadyWritten) {
    TempDir dir;
    const fs::path file = dir.file("secret");
    const std::size_t length = 3 * kBlockSize;
    // Ends ten bytes into the second of three blocks, so one block goes through whole and the next
    // is cut short before a write fails with EFBIG.
    const std::size_t limit = kBlockSize + 10;
    writeBytes(file, std::string(length, '\xAB'));

    const ChildOutcome outcome =
        testing::fileErrorInChild([limit] { testing::limitFileSize(limit); }, [&] { ObliterateFile(file); });
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, FileOp::Write);
    EXPECT_EQ(outcome.errorCode, EFBIG);
    // Exactly the first kBlockSize + 10 bytes are zeros and the rest keeps its old value: nothing
    // is rolled back, and the file is not deleted after a failed write.
    EXPECT_EQ(readBytes(file), std::string(limit, '\0') + std::string(length - limit, '\xAB'));
    // The message can say how far the zeros reached.
    EXPECT_EQ(outcome.bytesDone, static_cast<std::int64_t>(limit));
}

TEST(ObliterateFile, ASparseFileHasOnlyItsDataOverwritten) {
    // A large file that is mostly holes, with secrets at its start and end:
    // writing zeros into the holes would fill the disk and, on a full disk,
    // destroy nothing.
    TempDir dir;
    const fs::path file = dir.file("sparse");
    const std::int64_t length = 64 * 1024 * 1024;
    {
        File out = File::open(file, File::Mode::ReadWriteCreate);
        const std::string secret(4096, 'S');
        out.write({reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()});
        // Stretches the file from 4096 bytes to 64 MiB without writing, which leaves a hole after
        // the first secret. The pwrite that follows fills just the last 4096 bytes.
        ASSERT_EQ(::ftruncate(out.descriptor(), length), 0);
        ASSERT_EQ(::pwrite(out.descriptor(), secret.data(), secret.size(), length - 4096), 4096);
        out.close();
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. If the space taken reaches the full length, the holes
    // were filled in and the bound on written bytes below would mean nothing.
    if (st.st_blocks * 512 >= length) GTEST_SKIP() << "this file system keeps no holes";

    // Created only now, so the secret written through the same wrapped call during preparation is
    // cleared from the count.
    Recorder recorder;
    ObliterateFile(file, &recorder);
    // The data is 8192 bytes; the bound leaves ample room for a file system that reports data in
    // larger pieces, yet stays at a sixteenth of the file's length.
    EXPECT_LT(g_bytesWritten["sparse"], 4 * 1024 * 1024);
    EXPECT_EQ(recorder.bytesBeforeDelete.size(), static_cast<std::size_t>(length));
    // Holes read as zeros, so a search over the whole length shows that both secrets are gone
    // without needing to know where the data lay.
    EXPECT_EQ(recorder.bytesBeforeDelete.find_first_not_of('\0'), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace anshou
