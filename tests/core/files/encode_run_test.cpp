// SPDX-License-Identifier: MIT
// The encoding run: the cycling key over the chosen file, the question file
// beside it, and the earlier pair kept byte for byte whenever the run does
// not finish.

#include "core/cipher/answer_key.hpp"
#include "tests/support/child_process.hpp"
#include "core/files/encode_run.hpp"
#include "core/disk/file_io.hpp"
#include "tests/support/folder_contents.hpp"
#include "tests/support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace anshou;
using anshou::testing::folderContents;
using anshou::testing::ScratchDir;
using anshou::testing::slurp;
using anshou::testing::spit;
namespace fs = std::filesystem;

namespace {

AnswerKey keyOf(std::u16string_view answers) { return *BuildAnswerKey(answers); }

const std::vector<QuestionEntry> kEntries{{u"q1", u"a"}, {u"q2", u"b"}};

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
    return st.st_mode;
}

// A folder with a chosen file and the pair of an earlier run.
struct EarlierPair {
    ScratchDir dir;
    fs::path chosen = dir / "plan.doc";
    EarlierPair() {
        spit(chosen, std::string(3 * kBlockSize + 7, 'p'));
        spit(dir / "plan.doc.mon", "earlier question\r\n");
        spit(dir / "plan.doc.qu1", "earlier encoded bytes");
    }
};

}  // namespace

TEST(EncodeFileTest, TwoOneLetterAnswersAlternateOverTheFile) {
    ScratchDir dir;
    spit(dir / "f", "\x10\x20\x30\x40\x50\x60\x70\x80");
    EncodeFile(dir / "f", {{u"好き？", u"a"}, {u"q2", u"b"}}, keyOf(u"ab"));
    EXPECT_EQ(slurp(dir / "f.qu1"), "\x71\x42\x51\x22\x31\x02\x11\xE2");
    EXPECT_EQ(slurp(dir / "f.mon"), "\x8D\x44\x82\xAB\x81\x48\r\nq2\r\n");
    EXPECT_EQ(slurp(dir / "f"), "\x10\x20\x30\x40\x50\x60\x70\x80");
    // Encoding the encoded file with the same answers gives the chosen file back.
    EncodeFile(dir / "f.qu1", kEntries, keyOf(u"ab"));
    EXPECT_EQ(slurp(dir / "f.qu1.qu1"), slurp(dir / "f"));
    EXPECT_EQ(folderContents(dir.path()).size(), 5u);  // no working file left
}

TEST(EncodeFileTest, AnEmptyFileGivesAnEmptyEncodedFile) {
    ScratchDir dir;
    spit(dir / "empty", "");
    spit(dir / "empty.qu1", "old contents");
    EncodeFile(dir / "empty", kEntries, keyOf(u"x"));
    EXPECT_EQ(slurp(dir / "empty.qu1"), "");
    EXPECT_EQ(slurp(dir / "empty.mon"), "q1\r\nq2\r\n");
}

// The chosen file is checked before anything is written.
TEST(EncodeFileTest, AChosenFileThatCannotBeEncodedTouchesNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& chosen)> make;
        FileOp op;
        int errorCode;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, FileOp::Open, ENOENT},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, FileOp::Open, EISDIR},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, FileOp::Open,
         ENOTSUP},
        {"a link to a pipe",
         [](const fs::path& p) {
             ASSERT_EQ(::mkfifo((p.string() + "-pipe").c_str(), 0600), 0);
             fs::create_symlink(p.string() + "-pipe", p);
         },
         FileOp::Open, ENOTSUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        spit(dir / "x.mon", "earlier\r\n");
        spit(dir / "x.qu1", "earlier");
        c.make(dir / "x");
        const auto before = folderContents(dir.path());
        try {
            EncodeFile(dir / "x", kEntries, keyOf(u"k"));
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.op(), c.op);
            EXPECT_EQ(error.path(), dir / "x");
            EXPECT_EQ(error.errorCode(), c.errorCode);
        }
        EXPECT_EQ(folderContents(dir.path()), before);
    }
}

TEST(EncodeFileTest, AFailedWriteOrACancelKeepsTheEarlierPairAndLeavesNoWorkingFile) {
    {
        SCOPED_TRACE("write limit");
        EarlierPair scene;
        const auto before = folderContents(scene.dir.path());
        const anshou::testing::ChildOutcome outcome =
            anshou::testing::fileErrorInChild([] { anshou::testing::limitFileSize(64 * 1024); },
                                              [&] { EncodeFile(scene.chosen, kEntries, keyOf(u"k")); });
        EXPECT_TRUE(outcome.threw);
        EXPECT_EQ(outcome.op, FileOp::Write);
        EXPECT_EQ(fs::path(outcome.path), scene.dir / "plan.doc.qu1");
        EXPECT_EQ(outcome.errorCode, EFBIG);
        EXPECT_EQ(folderContents(scene.dir.path()), before);
    }
    {
        SCOPED_TRACE("cancelled after the first block");
        EarlierPair scene;
        const auto before = folderContents(scene.dir.path());
        std::stop_source stop;
        const RunControl control(stop.get_token(),
                                 [&](std::uint64_t, std::uint64_t) { stop.request_stop(); });
        EXPECT_THROW(EncodeFile(scene.chosen, kEntries, keyOf(u"k"), control), RunCancelled);
        EXPECT_EQ(folderContents(scene.dir.path()), before);
    }
}

// A question file that could not be read back would strand its encoded file.
TEST(EncodeFileTest, QuestionsTooLongToReadBackAreRefusedBeforeAnythingIsWritten) {
    EarlierPair scene;
    const auto before = folderContents(scene.dir.path());
    // 257 questions of 32,767 two-byte characters (65,536 bytes a line): one line over.
    const std::vector<QuestionEntry> longest(257, QuestionEntry{std::u16string(32767, u'問'), u"a"});
    ASSERT_GT(questionFileSize(longest), kMaxQuestionFileBytes);
    try {
        EncodeFile(scene.chosen, longest, keyOf(u"k"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Write);
        EXPECT_EQ(error.path(), scene.dir / "plan.doc.mon");
        EXPECT_EQ(error.errorCode(), EFBIG);
    }
    EXPECT_EQ(folderContents(scene.dir.path()), before);

    // One question fewer fills the limit exactly, and reads back whole.
    const std::vector<QuestionEntry> fits(256, longest.front());
    EncodeFile(scene.chosen, fits, keyOf(u"k"));
    EXPECT_EQ(ReadQuestionFile(scene.dir / "plan.doc.mon").size(), 256u);
}

// Names that look like the tool's own working files belong to the user.
TEST(EncodeFileTest, FilesOfTheUserBesideThePairStay) {
    EarlierPair scene;
    for (const char* name : {"plan.doc.mon.new", "plan.doc.qu1.writing-AAAAAAAA", "plan.doc.mon.writing-"})
        spit(scene.dir / name, std::string("the user's own ") + name);
    EncodeFile(scene.chosen, kEntries, keyOf(u"k"));
    const auto after = folderContents(scene.dir.path());
    EXPECT_EQ(after.size(), 6u);
    for (const char* name : {"plan.doc.mon.new", "plan.doc.qu1.writing-AAAAAAAA", "plan.doc.mon.writing-"})
        EXPECT_EQ(after.at(name), std::string("the user's own ") + name);
    EXPECT_EQ(after.at("plan.doc.mon"), "q1\r\nq2\r\n");
}

// A link at an output is replaced by a new regular file; nothing is written
// where it points, and the new file takes the mode of the file it led to.
TEST(EncodeFileTest, LinksAtTheOutputsAreReplacedNeverWrittenThrough) {
    ScratchDir dir;
    spit(dir / "plan.doc", "data");
    fs::create_directory(dir / "elsewhere");
    spit(dir / "elsewhere" / "questions", "kept questions");
    fs::permissions(dir / "elsewhere" / "questions", fs::perms(0640));
    fs::create_symlink(dir / "elsewhere" / "questions", dir / "plan.doc.mon");
    // A dangling link must not make a file where it points.
    fs::create_symlink(dir / "elsewhere" / "nothing-yet", dir / "plan.doc.qu1");
    // Another name of an earlier question file keeps its bytes: only the
    // name at the output gets the new file.
    spit(dir / "plan.doc.mon.old", "earlier questions");
    fs::create_hard_link(dir / "plan.doc.mon.old", dir / "elsewhere" / "second-name");

    EncodeFile(dir / "plan.doc", kEntries, keyOf(u"k"));

    EXPECT_TRUE(S_ISREG(modeOf(dir / "plan.doc.mon")));
    EXPECT_TRUE(S_ISREG(modeOf(dir / "plan.doc.qu1")));
    EXPECT_EQ(slurp(dir / "plan.doc.mon"), "q1\r\nq2\r\n");
    EXPECT_EQ(modeOf(dir / "plan.doc.mon") & 0777, 0640u);
    EXPECT_EQ(slurp(dir / "elsewhere" / "questions"), "kept questions");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "elsewhere" / "nothing-yet")));

    // A hard link at the output: the other name keeps the earlier bytes.
    fs::remove(dir / "plan.doc.mon");
    fs::create_hard_link(dir / "plan.doc.mon.old", dir / "plan.doc.mon");
    EncodeFile(dir / "plan.doc", kEntries, keyOf(u"k"));
    EXPECT_EQ(slurp(dir / "plan.doc.mon"), "q1\r\nq2\r\n");
    EXPECT_EQ(slurp(dir / "elsewhere" / "second-name"), "earlier questions");
}

TEST(EncodeFileTest, AnOutputThatMayNotBeReplacedStopsTheRunBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> make;
        const char* failing;
        FileOp op;
        int errorCode;
    };
    const Case cases[] = {
        // Root may write anything; a file without any write bit is still kept.
        {"a question file nobody may write",
         [](const fs::path& d) { fs::permissions(d / "plan.doc.mon", fs::perms(0444)); }, "plan.doc.mon",
         FileOp::Write, EACCES},
        {"an encoded file nobody may write",
         [](const fs::path& d) { fs::permissions(d / "plan.doc.qu1", fs::perms(0444)); }, "plan.doc.qu1",
         FileOp::Write, EACCES},
        {"a link to a file nobody may write",
         [](const fs::path& d) {
             spit(d / "other", "other");
             fs::permissions(d / "other", fs::perms(0444));
             fs::remove(d / "plan.doc.qu1");
             fs::create_symlink("other", d / "plan.doc.qu1");
         },
         "plan.doc.qu1", FileOp::Write, EACCES},
        {"a folder at the encoded file",
         [](const fs::path& d) {
             fs::remove(d / "plan.doc.qu1");
             fs::create_directory(d / "plan.doc.qu1");
         },
         "plan.doc.qu1", FileOp::Create, EISDIR},
        {"a link to a folder at the question file",
         [](const fs::path& d) {
             fs::remove(d / "plan.doc.mon");
             fs::create_directory_symlink(d, d / "plan.doc.mon");
         },
         "plan.doc.mon", FileOp::Create, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EarlierPair scene;
        c.make(scene.dir.path());
        const auto before = folderContents(scene.dir.path());
        try {
            EncodeFile(scene.chosen, kEntries, keyOf(u"k"));
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.op(), c.op);
            EXPECT_EQ(error.path(), scene.dir / c.failing);
            EXPECT_EQ(error.errorCode(), c.errorCode);
        }
        EXPECT_EQ(folderContents(scene.dir.path()), before);
    }
}

TEST(EncodeFileTest, NewFilesKeepTheModeOfTheFilesTheyReplace) {
    EarlierPair scene;
    fs::permissions(scene.dir / "plan.doc.mon", fs::perms(0604));
    fs::permissions(scene.dir / "plan.doc.qu1", fs::perms(0600));
    EncodeFile(scene.chosen, kEntries, keyOf(u"k"));
    EXPECT_EQ(modeOf(scene.dir / "plan.doc.mon") & 0777, 0604u);
    EXPECT_EQ(modeOf(scene.dir / "plan.doc.qu1") & 0777, 0600u);
}
