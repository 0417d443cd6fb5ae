// SPDX-License-Identifier: MIT
// An obliteration whose zeros the disk fails to take part way: a write
// error naming the file, the file kept under its name, and a zeroed prefix
// no longer than what reached the disk.

#include "core/disk/writeback.hpp"
#include "core/files/obliterate.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/system_calls.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace anshou {
namespace {

namespace calls = testing::calls;

TEST(ObliterationWriteback, ADiskErrorPartWayTellsTheZeroedPrefixTheDiskHolds) {
    testing::ScratchDir dir;
    const auto file = dir / "secret";
    const std::size_t length = 10 * kWritebackStep + 7;
    std::ofstream(file, std::ios::binary) << std::string(length, '\xAB');

    calls::reset();
    // The first two steps reach the disk; the third is reported lost.
    calls::failWritebackWaitsFrom(3, EIO);
    try {
        ObliterateFile(file);
        ADD_FAILURE() << "obliterated despite the error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Write);
        EXPECT_EQ(error.errorCode(), EIO);
        EXPECT_EQ(error.path(), file);
        EXPECT_EQ(error.bytesDone(), 2 * kWritebackStep);
    }
    calls::reset();
    // Kept under its name, as long as it was, zeros where it says.
    const std::string left = testing::slurp(file);
    ASSERT_EQ(left.size(), length);
    EXPECT_EQ(left.substr(0, 2 * kWritebackStep).find_first_not_of('\0'), std::string::npos);
}

}  // namespace
}  // namespace anshou
