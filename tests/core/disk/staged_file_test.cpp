// SPDX-License-Identifier: MIT
// The staged write itself: working files beside the output that only their
// owner can open, each with a name of its own, never a file removed that the
// staged write did not make, every step through the folder opened once, and
// what the replaced file kept (mode, ACL, user attributes) carried over.

#include "tests/support/scratch_dir.hpp"
#include "core/disk/staged_file.hpp"
#include "tests/support/system_calls.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace anshou {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::spit;
namespace calls = testing::calls;
namespace fs = std::filesystem;

void put(StagedFile& staged, const std::string& bytes) {
    staged.file().write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

mode_t modeOf(int fd) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return st.st_mode & 07777;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// The output of a shell command on a file, for setfacl and getfacl. The
// path is quoted: the temp folder may lie anywhere, under any name.
std::string run(const std::string& command, const fs::path& file) {
    std::string quoted = "'";
    for (const char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::string out;
    if (FILE* pipe = ::popen((command + " " + quoted + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (::pclose(pipe) != 0) return "(failed)";
    }
    return out;
}

class StagedFileTest : public ::testing::TestWithParam<bool> {
protected:
    // Each test runs with unnamed working files (where the file system has
    // them) and with named ones.
    void SetUp() override {
        calls::reset();
        if (!GetParam()) calls::refuse(calls::Feature::UnnamedFiles, EOPNOTSUPP);
    }
    void TearDown() override { calls::reset(); }
    ScratchDir dir;
};

TEST_P(StagedFileTest, WorkingFilesArePrivateUntilInPlaceAndEachNamedAnew) {
    spit(dir / "out", "earlier");
    fs::permissions(dir / "out", fs::perms(0644));
    StagedFile first = StagedFile::create(dir / "out");
    StagedFile second = StagedFile::create(dir / "out");
    if (!GetParam()) {
        EXPECT_NE(first.workingPath(), second.workingPath());
        EXPECT_EQ(first.workingPath().parent_path(), dir.path());
        EXPECT_EQ(first.workingPath().filename().string().rfind("out.writing-", 0), 0u);
    }
    // Until it is in place, nobody but its owner may open it: the bytes may
    // be a restored file's. Also once flushed.
    put(first, "new");
    first.finish();
    EXPECT_EQ(modeOf(first.file().descriptor()), 0600u);
    first.putInPlace();
    first.flushFolder();
    EXPECT_EQ(slurp(dir / "out"), "new");
    EXPECT_EQ(modeOf(dir / "out"), 0644u);  // the mode of the file it replaced
    second.discard();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Only a working file with a name can be taken by another program.
class NamedWorkingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls::reset();
        calls::refuse(calls::Feature::UnnamedFiles, EOPNOTSUPP);
    }
    void TearDown() override { calls::reset(); }
    ScratchDir dir;
};

TEST_F(NamedWorkingFileTest, AnUnfinishedRunRemovesOnlyTheFileItMade) {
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

TEST_P(StagedFileTest, AFolderMovedDuringTheRunStillGetsItsFile) {
    fs::create_directory(dir / "folder");
    StagedFile staged = StagedFile::create(dir / "folder" / "out");
    put(staged, "new");
    fs::rename(dir / "folder", dir / "moved");
    commit(staged);
    EXPECT_EQ(slurp(dir / "moved" / "out"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "moved"), fs::directory_iterator()), 1);
}

TEST_P(StagedFileTest, OnlyIfNothingIsThereRefusesAFileThatAppeared) {
    StagedFile staged = StagedFile::createReplacing(dir / "out", PathEntry{});
    put(staged, "new");
    staged.finish();
    spit(dir / "out", "appeared meanwhile");
    try {
        staged.putInPlace();
        ADD_FAILURE() << "replaced a file that appeared";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Rename);
        EXPECT_EQ(error.errorCode(), EEXIST);
    }
    EXPECT_EQ(slurp(dir / "out"), "appeared meanwhile");
}

TEST_P(StagedFileTest, AFileSystemWithoutModesIsNoFailure) {
    // FAT through FUSE answers fchmod with ENOSYS; others with EOPNOTSUPP.
    for (const int error : {ENOSYS, EOPNOTSUPP, EPERM}) {
        SCOPED_TRACE(error);
        calls::refuse(calls::Feature::Modes, error);
        StagedFile staged = StagedFile::create(dir / "out");
        put(staged, "new");
        EXPECT_NO_THROW(commit(staged));
        EXPECT_EQ(slurp(dir / "out"), "new");
    }
}

TEST_P(StagedFileTest, AFailedFolderFlushSaysTheFileIsInPlace) {
    StagedFile staged = StagedFile::create(dir / "out");
    put(staged, "new");
    staged.finish();
    staged.putInPlace();
    calls::failStep(calls::stepsTaken() + 1, EIO);
    try {
        staged.flushFolder();
        ADD_FAILURE() << "a failed flush passed";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::InPlaceUnconfirmed);
        EXPECT_EQ(error.errorCode(), EIO);
    }
    EXPECT_EQ(slurp(dir / "out"), "new");
}

TEST_P(StagedFileTest, ANewFileKeepsTheAclAndUserAttributesOfTheFileItReplaces) {
    spit(dir / "out", "earlier");
    fs::permissions(dir / "out", fs::perms(0640));
    const std::string named = "user:" + std::to_string(::geteuid() == 0 ? 1000 : ::geteuid() + 1);
    if (run("setfacl -m " + named + ":rw-", dir / "out") == "(failed)" ||
        ::setxattr((dir / "out").c_str(), "user.origin", "kept", 4, 0) != 0)
        GTEST_SKIP()
            << "this file system (or this machine, without setfacl) keeps no ACLs or user attributes";
    const std::string before = run("getfacl -cp", dir / "out");

    StagedFile staged = StagedFile::create(dir / "out");
    put(staged, "new");
    commit(staged);
    EXPECT_EQ(slurp(dir / "out"), "new");
    // The owning group stays r--: the mask does not become the group's bits.
    EXPECT_EQ(run("getfacl -cp", dir / "out"), before);
    char value[16] = {};
    EXPECT_EQ(::getxattr((dir / "out").c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

TEST_P(StagedFileTest, ANewFileGetsWhatTheFoldersDefaultAclGives) {
    fs::create_directory(dir / "shared");
    if (run("setfacl -d -m u::rw-,g::r--,o::---,m::rw-,user:1234:rw-", dir / "shared") == "(failed)")
        GTEST_SKIP() << "this file system (or this machine, without setfacl) keeps no ACLs";
    spit(dir / "shared" / "by-another-program", "x");
    const auto aclOf = [&](const std::string& name) {
        std::string acl = run("getfacl -cp", dir / "shared" / name);
        return acl;
    };
    StagedFile staged = StagedFile::create(dir / "shared" / "out");
    put(staged, "new");
    commit(staged);
    EXPECT_EQ(aclOf("out"), aclOf("by-another-program"));
    EXPECT_NE(aclOf("out").find("mask::rw-"), std::string::npos) << aclOf("out");
}

TEST_P(StagedFileTest, RightsLimitHowOpenTheNewFileIs) {
    // Group and others lose the read and write bits the limit lacks; the
    // owner's bits and the execute bits stay. An ACL's named entries go
    // down with its mask.
    spit(dir / "out", "earlier");
    fs::permissions(dir / "out", fs::perms(0775));
    const bool acl = run("setfacl -m user:1234:rw-", dir / "out") != "(failed)";
    StagedFile staged = StagedFile::createReplacing(dir / "out", PathEntry::at(dir / "out"), {true, 0640});
    put(staged, "new");
    commit(staged);
    EXPECT_EQ(modeOf(dir / "out"), 0751u);
    if (acl) {
        EXPECT_NE(run("getfacl -cp", dir / "out").find("mask::r-x"), std::string::npos);
    }
}

TEST_P(StagedFileTest, RightsCarryOnlyFromTheUsersOwnFileWhenAsked) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a file of another user";
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const bool onlyOwn : {false, true}) {
        SCOPED_TRACE(onlyOwn ? "carried only from the user's own" : "carried");
        spit(dir / "theirs", "planted");
        fs::permissions(dir / "theirs", fs::perms(0666));
        ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
        StagedFile over =
            StagedFile::createReplacing(dir / "theirs", PathEntry::at(dir / "theirs"), {onlyOwn});
        put(over, "mine");
        commit(over);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "theirs").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, onlyOwn ? 0u : 65534u);
        EXPECT_EQ(st.st_mode & 07777, onlyOwn ? 0666u & ~mask : 0666u);
    }
}

INSTANTIATE_TEST_SUITE_P(WorkingFiles, StagedFileTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST(StagedFile, InterruptedWritesBesideAreFoundByName) {
    ScratchDir dir;
    for (const char* name : {"a.mon", "a.mon.writing-x1", "a.qu1.earlier-y2", "a.qu1", "b.mon.writing-z"})
        spit(dir / name, "x");
    EXPECT_EQ(interruptedWritesBeside(dir / "a.mon"), std::vector<fs::path>{dir / "a.mon.writing-x1"});
    EXPECT_EQ(interruptedWritesBeside(dir / "a.qu1"), std::vector<fs::path>{dir / "a.qu1.earlier-y2"});
}

}  // namespace
}  // namespace anshou
