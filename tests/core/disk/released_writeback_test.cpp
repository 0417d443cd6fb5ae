// SPDX-License-Identifier: MIT
// Writeback followed by a thread that waits for each step to reach the disk
// and drops it from the cache: the bytes come out whole, the cache keeps
// little of them, a file system without writeback control is no failure,
// and a disk error is a write error naming the file that tells how much is
// known to be on the disk.

#include "core/disk/released_writeback.hpp"
#include "core/disk/writeback.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/system_calls.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace anshou {
namespace {

using testing::ScratchDir;
namespace calls = testing::calls;

constexpr std::uint64_t kLength = 8 * kWritebackStep + 3 * 4096 + 5;

// Writes bytes in 64 KiB pieces as the obliteration does, telling the pacer
// after each, and waits for the follower at the end.
void writeReleased(File& file, std::uint64_t bytes) {
    const std::vector<std::uint8_t> piece(64 * 1024, 0x5a);
    ReleasingPacer writeback(file);
    for (std::uint64_t done = 0; done < bytes;) {
        const std::size_t count = std::min<std::uint64_t>(piece.size(), bytes - done);
        file.write({piece.data(), count});
        done += count;
        writeback.wrote(done);
    }
    writeback.finish();
}

// How many of the file's pages are in the page cache now; nothing is read.
std::optional<std::size_t> pagesCached(const std::filesystem::path& path) {
    File file = File::open(path, File::Mode::Read);
    const auto length = static_cast<std::size_t>(file.size());
    if (length == 0) return 0;
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.descriptor(), 0);
    if (mapped == MAP_FAILED) return std::nullopt;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((length + page - 1) / page);
    const int rc = ::mincore(mapped, length, resident.data());
    ::munmap(mapped, length);
    if (rc != 0) return std::nullopt;
    std::size_t cached = 0;
    for (const unsigned char flag : resident) cached += flag & 1;
    return cached;
}

// Whether pages flushed to the disk here leave the cache when told to; a
// file system held in memory keeps them.
bool dropsFlushedPages(const std::filesystem::path& probe) {
    {
        File file = File::open(probe, File::Mode::CreateNew);
        file.write(std::vector<std::uint8_t>(1 << 20, 1));
        file.sync();
        (void)::posix_fadvise(file.descriptor(), 0, 0, POSIX_FADV_DONTNEED);
    }
    const auto cached = pagesCached(probe);
    return cached && *cached < 16;
}

class ReleasedWritebackTest : public ::testing::Test {
protected:
    void SetUp() override { calls::reset(); }
    void TearDown() override { calls::reset(); }
    ScratchDir dir;
};

TEST_F(ReleasedWritebackTest, TheBytesComeOutWholeAndLeaveTheCache) {
    if (!dropsFlushedPages(dir / "probe")) GTEST_SKIP() << "this file system keeps written pages in memory";
    File file = File::open(dir / "out", File::Mode::CreateNew);
    writeReleased(file, kLength);
    // Looked at before anything reads the file back into the cache.
    const auto cached = pagesCached(dir / "out");
    ASSERT_TRUE(cached);
    EXPECT_LT(*cached, kLength / 4096 / 16) << "the written pages stayed in the cache";
    const std::string bytes = testing::slurp(dir / "out");
    EXPECT_EQ(bytes.size(), kLength);
    EXPECT_EQ(bytes.find_first_not_of('\x5a'), std::string::npos);
}

TEST_F(ReleasedWritebackTest, AFileSystemWithoutWritebackControlGoesOn) {
    struct Case {
        const char* name;
        std::function<void(int error)> refuse;
    };
    const Case cases[] = {
        {"no writeback at all", [](int error) { calls::refuse(calls::Feature::Writeback, error); }},
        {"no waiting for it", [](int error) { calls::failWritebackWaitsFrom(1, error); }},
    };
    for (const Case& c : cases) {
        for (const int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(error));
            calls::reset();
            c.refuse(error);
            const auto path = dir / ("out" + std::to_string(error) + c.name);
            File file = File::open(path, File::Mode::CreateNew);
            // Two steps and a tail: writeback started once, waited for at the end.
            const std::uint64_t length = 2 * kWritebackStep + 5;
            EXPECT_NO_THROW(writeReleased(file, length));
            const std::string bytes = testing::slurp(path);
            EXPECT_EQ(bytes.size(), length);
            EXPECT_EQ(bytes.find_first_not_of('\x5a'), std::string::npos);
        }
    }
}

// A failed write the disk reports, at the start of writeback or on the
// follower's wait for it: what is known to be on the disk is what the
// follower saw arrive before, whole steps from the start.
TEST_F(ReleasedWritebackTest, ADiskErrorIsAWriteErrorOfTheFileThatTellsWhatIsOnTheDisk) {
    struct Case {
        const char* name;
        std::function<void(int error)> fail;
        std::uint64_t onDisk;
    };
    const Case cases[] = {
        {"starting writeback", [](int error) { calls::refuse(calls::Feature::Writeback, error); }, 0},
        {"the first wait", [](int error) { calls::failWritebackWaitsFrom(1, error); }, 0},
        {"the third wait", [](int error) { calls::failWritebackWaitsFrom(3, error); }, 2 * kWritebackStep},
    };
    for (const Case& c : cases) {
        for (const int error : {EIO, ENOSPC}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(error));
            calls::reset();
            c.fail(error);
            const auto path = dir / ("out" + std::to_string(error) + c.name);
            File file = File::open(path, File::Mode::CreateNew);
            try {
                writeReleased(file, kLength);
                ADD_FAILURE() << "the error went unseen";
            } catch (const FileError& failure) {
                EXPECT_EQ(failure.op(), FileOp::Write);
                EXPECT_EQ(failure.errorCode(), error);
                EXPECT_EQ(failure.path(), path);
                EXPECT_EQ(failure.bytesDone(), c.onDisk);
            }
        }
    }
}

}  // namespace
}  // namespace anshou
