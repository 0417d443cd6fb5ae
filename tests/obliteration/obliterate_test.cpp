#include "obliterate.hpp"

#include "child_process.hpp"
#include "file_io.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The test links with write, fdatasync and fsync wrapped, so it sees every
// write and flush that reaches the system, named by the file or folder.
std::vector<std::string> g_events;
std::map<std::string, long long> g_bytesWritten;

std::string nameOf(int fd) {
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename();
}
}  // namespace

extern "C" ssize_t __real_write(int fd, const void* data, size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t count) {
    const ssize_t written = __real_write(fd, data, count);
    if (written > 0) g_bytesWritten[nameOf(fd)] += written;
    return written;
}
extern "C" int __real_fdatasync(int fd);
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fdatasync(int fd) {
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
using testing::ChildOutcome;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Notes the steps, among the flushes, and what the file holds at each.
class Recorder : public ObliterationObserver {
public:
    Recorder() {
        g_events.clear();
        g_bytesWritten.clear();
    }
    std::vector<std::string>& events = g_events;

    void afterSync(const fs::path& path) override {
        events.push_back("sync " + path.filename().string());
        if (fs::is_regular_file(path)) bytesAtSync = readBytes(path);
    }
    void beforeDelete(const fs::path& path) override {
        events.push_back("delete " + path.filename().string());
        bytesBeforeDelete = readBytes(path);
    }
    std::string bytesAtSync;
    std::string bytesBeforeDelete;
};

TEST(ObliterateFile, OverwritesEveryByteOnceSyncsThenDeletes) {
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, 2 * kBlockSize + 3}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const fs::path file = dir.file("secret");
        writeBytes(file, std::string(length, '\xAB'));

        Recorder recorder;
        ObliterateFile(file, &recorder);
        // Each byte is written once: no more, and nothing at all when empty.
        EXPECT_EQ(g_bytesWritten["secret"], static_cast<long long>(length));

        const std::string zeros(length, '\0');
        EXPECT_EQ(recorder.bytesAtSync, zeros);
        EXPECT_EQ(recorder.bytesBeforeDelete, zeros);
        const std::string folder = dir.path().filename().string();
        EXPECT_EQ(recorder.events,
                  (std::vector<std::string>{"fdatasync secret", "sync secret", "delete secret",
                                            "fsync " + folder, "sync " + folder}));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(ObliterateFile, MissingFileIsCreatedEmptyThenDeleted) {
    TempDir dir;
    const fs::path file = dir.file("vanished");
    Recorder recorder;
    ObliterateFile(file, &recorder);
    EXPECT_EQ(recorder.events.size(), 5u);
    EXPECT_EQ(recorder.bytesBeforeDelete, "");
    EXPECT_FALSE(fs::exists(file));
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

TEST(ObliterateFile, PipeIsRefusedAndKept) {
    // Stands for every node that is not a regular file: a device such as
    // /dev/null must never be unlinked by an obliteration.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    try {
        ObliterateFile(dir.file("pipe"));
        FAIL() << "a pipe was obliterated";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Open);
        EXPECT_EQ(error.path(), dir.file("pipe"));
        EXPECT_EQ(error.errorCode(), ENOTSUP);
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("pipe")));
}

TEST(ObliterateFile, FailedDeleteLeavesTheFileZeroed) {
    // The child may overwrite the file but not remove it from its folder: as
    // root the folder stays root's and the child runs as nobody, who owns the
    // file; otherwise the folder is simply not writable.
    TempDir dir;
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path folder = dir.file("locked");
    fs::create_directory(folder);
    const fs::path file = folder / "secret";
    writeBytes(file, "hello");
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    }
    fs::permissions(folder, fs::perms(root ? 0755 : 0555));

    const ChildOutcome outcome =
        testing::fileErrorInChild(testing::becomeOrdinaryUser, [&] { ObliterateFile(file); });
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
    const std::size_t limit = kBlockSize + 10;
    writeBytes(file, std::string(length, '\xAB'));

    const ChildOutcome outcome = testing::fileErrorInChild([limit] { testing::limitFileSize(limit); },
                                                           [&] { ObliterateFile(file); });
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, FileOp::Write);
    EXPECT_EQ(outcome.errorCode, EFBIG);
    EXPECT_EQ(readBytes(file), std::string(limit, '\0') + std::string(length - limit, '\xAB'));
}

}  // namespace
}  // namespace anshou
