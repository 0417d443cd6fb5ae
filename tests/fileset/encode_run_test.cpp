// Writing the encoded file: the cycling key over the chosen file, and no
// half-written encoded file after a failure.

#include "answer_key.hpp"
#include "child_process.hpp"
#include "encode_run.hpp"
#include "scratch_dir.hpp"
#include "file_io.hpp"

#include <gtest/gtest.h>


using namespace anshou;
using anshou::testing::ScratchDir;
using anshou::testing::slurp;
using anshou::testing::spit;

namespace {
AnswerKey keyOf(std::u16string_view answers) {
    return *BuildAnswerKey(answers);
}
}  // namespace

TEST(EncodeFileTest, TwoOneLetterAnswersAlternateOverTheFile) {
    ScratchDir dir;
    spit(dir / "f", "\x10\x20\x30\x40\x50\x60\x70\x80");
    EncodeFile(dir / "f", keyOf(u"ab"));
    EXPECT_EQ(slurp(dir / "f.qu1"), "\x71\x42\x51\x22\x31\x02\x11\xE2");
    EXPECT_EQ(slurp(dir / "f"), "\x10\x20\x30\x40\x50\x60\x70\x80");
    // Encoding the encoded file with the same answers gives the chosen file back.
    EncodeFile(dir / "f.qu1", keyOf(u"ab"));
    EXPECT_EQ(slurp(dir / "f.qu1.qu1"), slurp(dir / "f"));
}

TEST(EncodeFileTest, AnEmptyFileGivesAnEmptyEncodedFile) {
    ScratchDir dir;
    spit(dir / "empty", "");
    spit(dir / "empty.qu1", "old contents");
    EncodeFile(dir / "empty", keyOf(u"x"));
    EXPECT_EQ(slurp(dir / "empty.qu1"), "");
}

TEST(EncodeFileTest, AMissingChosenFileTouchesNothing) {
    ScratchDir dir;
    spit(dir / "gone.qu1", "earlier");
    try {
        EncodeFile(dir / "gone", keyOf(u"x"));
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Open);
        EXPECT_EQ(error.path(), dir / "gone");
    }
    EXPECT_EQ(slurp(dir / "gone.qu1"), "earlier");
}

TEST(EncodeFileTest, AWriteFailureLeavesNoTruncatedEncodedFile) {
    ScratchDir dir;
    spit(dir / "big", std::string(3 * kBlockSize, 'z'));
    // In a child whose files may not grow past 64 KiB the write fails.
    const anshou::testing::ChildOutcome outcome = anshou::testing::fileErrorInChild(
        [] { anshou::testing::limitFileSize(64 * 1024); }, [&] { EncodeFile(dir / "big", keyOf(u"k")); });
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, FileOp::Write);
    EXPECT_EQ(std::filesystem::path(outcome.path), dir / "big.qu1");
    EXPECT_EQ(outcome.errorCode, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(dir / "big.qu1"));
    EXPECT_EQ(std::filesystem::file_size(dir / "big"), 3 * kBlockSize);
}
