// SPDX-License-Identifier: MIT
// The cores run by an ordinary user on files and a folder that user may not
// write or read: each run fails with the file and EACCES, and leaves every
// file as it was, even where a rename could have replaced a read-only file. Root ignores permission bits, so as root the runs happen in
// a child process that has become nobody.

#include "core/cipher/answer_key.hpp"
#include "tests/support/child_process.hpp"
#include "core/files/compare_files.hpp"
#include "core/files/encode_run.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "core/disk/file_io.hpp"
#include "core/files/obliterate.hpp"
#include "core/files/question_file.hpp"
#include "core/files/restore_run.hpp"
#include "core/disk/staged_file.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> run;
    const char* failing;  // the file the error names
    FileOp op;
};

TEST(CoresAsOrdinaryUser, FailWithTheFileAndTouchNothing) {
    const AnswerKey key = *BuildAnswerKey(u"k");
    const std::vector<QuestionEntry> entries{{u"q", u"k"}};
    // An existing output the user may not write is refused before anything
    // is made (Write); a new one fails where its working file would be made
    // (Create); inputs fail where they are opened (Open).
    const Case cases[] = {
        {"staged write over a read-only file",
         [](const fs::path& folder) { StagedFile::create(folder / "plan.doc.mon"); }, "plan.doc.mon",
         FileOp::Write},
        {"encoding over a read-only pair",
         [&](const fs::path& folder) { EncodeFile(folder / "plan.doc", entries, key); }, "plan.doc.qu1",
         FileOp::Write},
        {"encoding in a folder the user may not write",
         [&](const fs::path& folder) { EncodeFile(folder / "notes.txt", entries, key); }, "notes.txt.mon",
         FileOp::Create},
        {"restoration over a read-only file",
         [&](const fs::path& folder) { RestoreFile(ResolveRestorePaths(folder / "plan.doc.mon"), key); },
         "plan.doc", FileOp::Write},
        {"question file read", [](const fs::path& folder) { ReadQuestionFile(folder / "hidden.mon"); },
         "hidden.mon", FileOp::Open},
        {"comparison with an unreadable file",
         [](const fs::path& folder) { CompareFiles(folder / "notes.txt", folder / "hidden.mon"); },
         "hidden.mon", FileOp::Open},
        {"obliteration of a file the user may not write",
         [](const fs::path& folder) { ObliterateFile(folder / "notes.txt"); }, "notes.txt", FileOp::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::permissions(dir.path(), fs::perms(0755));
        const fs::path folder = dir.file("locked");
        fs::create_directory(folder);
        writeBytes(folder / "plan.doc", randomBytes(3000, 1));
        writeBytes(folder / "plan.doc.mon", "earlier question\r\n");
        writeBytes(folder / "plan.doc.qu1", randomBytes(3000, 2));
        writeBytes(folder / "notes.txt", "notes");
        writeBytes(folder / "hidden.mon", "q\r\n");
        const auto before = folderContents(folder);
        for (const auto& [name, bytes] : before) fs::permissions(folder / name, fs::perms(0444));
        fs::permissions(folder / "hidden.mon", fs::perms::none);
        fs::permissions(folder, fs::perms(0555));

        const ChildOutcome outcome = fileErrorInChild(becomeOrdinaryUser, [&] { c.run(folder); });

        fs::permissions(folder, fs::perms(0755));
        for (const auto& [name, bytes] : before) fs::permissions(folder / name, fs::perms(0644));
        EXPECT_TRUE(outcome.threw);
        EXPECT_EQ(outcome.op, c.op);
        EXPECT_EQ(outcome.errorCode, EACCES);
        EXPECT_EQ(fs::path(outcome.path), folder / c.failing);
        EXPECT_TRUE(folderContents(folder) == before);
    }
}

TEST(CoresAsOrdinaryUser, ASharedStickyFolderRefusesAPairOfAnotherUserBeforeAnythingIsWritten) {
    // In a folder like /tmp, the user's own encoded file beside another
    // user's question file at mode 0666: that one may be written, but not
    // renamed over, so the encoding must not begin (not fail after putting
    // the encoded file in place).
    // Only root can hand a file to another user; for anyone else every file
    // here is the runner's own, and the encoding rightly goes through.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the encoded file to another user";
    const AnswerKey key = *BuildAnswerKey(u"k");
    TempDir dir;
    const fs::path folder = dir.file("shared");
    fs::create_directory(folder);
    fs::permissions(dir.path(), fs::perms(0755));
    writeBytes(folder / "plan.doc", randomBytes(3000, 1));
    writeBytes(folder / "plan.doc.mon", "earlier question\r\n");
    writeBytes(folder / "plan.doc.qu1", randomBytes(3000, 2));
    for (const char* name : {"plan.doc", "plan.doc.mon", "plan.doc.qu1"})
        fs::permissions(folder / name, fs::perms(0666));
    fs::permissions(folder, fs::perms(01777));
    if (::chown((folder / "plan.doc.qu1").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot hand the encoded file to the ordinary user";
    const auto before = folderContents(folder);

    const ChildOutcome outcome = fileErrorInChild(becomeOrdinaryUser, [&] {
        EncodeFile(folder / "plan.doc", {{u"q", u"k"}}, key);
    });

    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, FileOp::Rename);
    EXPECT_EQ(outcome.errorCode, EPERM);
    EXPECT_EQ(fs::path(outcome.path), folder / "plan.doc.mon");
    EXPECT_TRUE(folderContents(folder) == before);
}

}  // namespace
