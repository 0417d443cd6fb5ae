// The staged write itself: working files beside the output that only their
// owner can open, each with a name of its own, and never a file removed that
// the staged write did not make.

#include "scratch_dir.hpp"
#include "staged_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace anshou {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::spit;
namespace fs = std::filesystem;

TEST(StagedFile, WorkingFilesAreBesideTheOutputPrivateAndEachNamedAnew) {
    ScratchDir dir;
    spit(dir / "out", "earlier");
    fs::permissions(dir / "out", fs::perms(0644));
    StagedFile first = StagedFile::create(dir / "out");
    StagedFile second = StagedFile::create(dir / "out");
    EXPECT_NE(first.workingPath(), second.workingPath());
    EXPECT_EQ(first.workingPath().parent_path(), dir.path());
    EXPECT_EQ(first.workingPath().filename().string().rfind("out.writing-", 0), 0u);
    // Until it is whole, nobody but its owner may open it: the bytes may be
    // a restored file's.
    struct stat st{};
    ASSERT_EQ(::stat(first.workingPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    const std::string bytes = "new";
    first.file().write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    commit(first);
    EXPECT_EQ(slurp(dir / "out"), "new");
    ASSERT_EQ(::stat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // the mode of the file it replaced
}

TEST(StagedFile, AnUnfinishedRunRemovesOnlyTheFileItMade) {
    ScratchDir dir;
    fs::path working;
    {
        StagedFile staged = StagedFile::create(dir / "out");
        working = staged.workingPath();
        // Another program takes the working name meanwhile.
        fs::rename(working, dir / "moved-away");
        spit(working, "another program's file");
    }
    EXPECT_EQ(slurp(working), "another program's file");

    {
        StagedFile staged = StagedFile::create(dir / "out");
        working = staged.workingPath();
    }
    EXPECT_FALSE(fs::exists(working));
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace anshou
