// SPDX-License-Identifier: MIT
// Room set aside before a write and writeback started during it: a file
// system without them is no failure, a disk that reports an error or is full
// is a write error naming the file, and the bytes come out whole either way.

#include "core/disk/writeback.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/system_calls.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace anshou {
namespace {

using testing::ScratchDir;
namespace calls = testing::calls;

// Writes bytes in 64 KiB pieces as the runs do, telling the pacer after each.
void writePaced(File& file, std::uint64_t bytes) {
    const std::vector<std::uint8_t> piece(64 * 1024, 0x5a);
    WritebackPacer writeback(file);
    for (std::uint64_t done = 0; done < bytes; done += piece.size()) {
        file.write(piece);
        writeback.wrote(done + piece.size());
    }
}

class WritebackTest : public ::testing::Test {
protected:
    void SetUp() override { calls::reset(); }
    void TearDown() override { calls::reset(); }
    ScratchDir dir;
    File file = File::open(dir / "out", File::Mode::CreateNew);
};

TEST_F(WritebackTest, AFileSystemWithoutThemGoesOn) {
    for (const int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        calls::refuse(calls::Feature::Reserve, error);
        calls::refuse(calls::Feature::Writeback, error);
        File out = File::open(dir / ("out" + std::to_string(error)), File::Mode::CreateNew);
        EXPECT_NO_THROW(reserveRoom(out, kWritebackStep * 2));
        EXPECT_NO_THROW(writePaced(out, kWritebackStep * 2));
        EXPECT_EQ(out.size(), static_cast<std::int64_t>(kWritebackStep * 2));
    }
}

TEST_F(WritebackTest, ADiskErrorIsAWriteErrorOfTheFile) {
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        calls::refuse(calls::Feature::Writeback, error);
        try {
            writePaced(file, kWritebackStep * 2);
            ADD_FAILURE() << "the error went unseen";
        } catch (const FileError& failure) {
            EXPECT_EQ(failure.op(), FileOp::Write);
            EXPECT_EQ(failure.errorCode(), error);
            EXPECT_EQ(failure.path(), dir / "out");
        }
    }
}

TEST_F(WritebackTest, AFullDiskFailsBeforeAnythingIsWritten) {
    calls::refuse(calls::Feature::Reserve, ENOSPC);
    try {
        reserveRoom(file, 1 << 20);
        ADD_FAILURE() << "a full disk passed";
    } catch (const FileError& failure) {
        EXPECT_EQ(failure.op(), FileOp::Write);
        EXPECT_EQ(failure.errorCode(), ENOSPC);
    }
}

TEST_F(WritebackTest, RoomSetAsideKeepsTheLengthAndTheBytesWritten) {
    reserveRoom(file, 3 << 20);
    EXPECT_EQ(file.size(), 0);  // the length stays what was written
    writePaced(file, kWritebackStep + (1 << 20));
    EXPECT_EQ(file.size(), static_cast<std::int64_t>(kWritebackStep + (1 << 20)));
    const std::string bytes = testing::slurp(dir / "out");
    EXPECT_EQ(bytes.find_first_not_of('\x5a'), std::string::npos);
}

}  // namespace
}  // namespace anshou
