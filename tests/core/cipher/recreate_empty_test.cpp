// SPDX-License-Identifier: MIT
// RecreateEmpty replaces whatever file is at the path by a new empty one.

#include "tests/core/cipher/byte_helpers.hpp"
#include "tests/support/scratch_dir.hpp"
#include "core/cipher/transform.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace anshou {
namespace {

using testing::Bytes;
using testing::readAll;

// Calls RecreateEmpty on a missing path, on an existing large file and on paths where no file can
// be made, each in a scratch directory of its own. The first two check the returned file and what
// is on disk after closing it; the last checks the error's operation, path and code.
TEST(RecreateEmpty, CreatesAMissingFileOpenForWriting) {
    testing::ScratchDir dir;
    const auto path = dir.file("new.qu1");

    File file = RecreateEmpty(path);
    EXPECT_EQ(file.size(), 0);
    file.write(Bytes{'a', 'b', 'c'});
    file.close();

    EXPECT_EQ(readAll(path), (Bytes{'a', 'b', 'c'}));
}

TEST(RecreateEmpty, ReplacesALargeFileInsteadOfTruncatingIt) {
    testing::ScratchDir dir;
    const auto path = dir.file("old.qu1");
    const Bytes old = testing::noise(5 * kBlockSize + 1, 1);
    testing::writeAll(path, old);
    // A second name for the old file shows that it was deleted, not emptied.
    const auto otherName = dir.file("other-name");
    // Both names now lead to the same file data, so emptying it through `path` would empty it
    // under this name too.
    std::filesystem::create_hard_link(path, otherName);

    File file = RecreateEmpty(path);
    file.close();

    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(readAll(otherName), old);
}

TEST(RecreateEmpty, FailsOnPathsThatCannotHoldAFile) {
    testing::ScratchDir dir;
    const auto folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    struct Case {
        const char* name;
        std::filesystem::path path;
        int errorCode;
    };
    const Case cases[] = {
        {"a folder", folder, EISDIR},
        {"inside a missing folder", dir.file("missing") / "x.qu1", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RecreateEmpty(c.path);
            // Records the failure without leaving the test, so the remaining case still runs.
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.op(), FileOp::Open);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.errorCode(), c.errorCode);
        }
    }
    // The folder is empty, so a plain remove of the path would have succeeded; the refusal must
    // come without deleting it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace anshou
