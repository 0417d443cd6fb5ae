// SPDX-License-Identifier: MIT
// What a path handed to the tool is, as the start-up file and drops ask it.

#include "core/files/given_file.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace anshou;
namespace fs = std::filesystem;

// Builds one folder holding every shape of path, then looks at each name through LookAtGivenFile
// and compares both the kind and the question file it reports. The table rows share the folder, so
// a new file planted here must not become the partner of an existing row.
TEST(GivenFileTest, EachKindOfPathIsToldApart) {
    anshou::testing::TempDir dir;
    const fs::path d = dir.path();
    anshou::testing::writeBytes(d / "letter.txt", "x");
    anshou::testing::writeBytes(d / "letter.txt.mon", "q\r\n");
    anshou::testing::writeBytes(d / "letter.txt.qu1", "x");
    // The encoded file beside it ends in lower case, so its row passes only if the partner is
    // found whatever the case of the ending and is reported under its name on disk, OLD.MON.
    anshou::testing::writeBytes(d / "OLD.MON", "q\r\n");
    anshou::testing::writeBytes(d / "OLD.qu1", "x");
    anshou::testing::writeBytes(d / "alone.QU1", "x");
    fs::create_directory(d / "sub");
    fs::create_directory(d / "folder.mon");
    fs::create_directory(d / "twin.qu1.mon");  // a folder where the question file should be
    anshou::testing::writeBytes(d / "twin.qu1", "x");
    fs::create_symlink(d / "letter.txt", d / "link");
    fs::create_symlink(d / "gone", d / "dangling");

    struct Case {
        const char* name;
        GivenKind kind;
        // Rows that leave this empty also assert that no question file is reported.
        fs::path questionFile = {};
    };
    const Case cases[] = {
        {"gone", GivenKind::Missing},
        {"letter.txt/inside", GivenKind::Missing},  // a part of the path is a file
        {"dangling", GivenKind::Missing},
        {"sub", GivenKind::Folder},
        {"folder.mon", GivenKind::Folder},
        {"letter.txt", GivenKind::OtherFile},
        {"link", GivenKind::OtherFile},
        {"letter.txt.mon", GivenKind::QuestionFile},
        {"OLD.MON", GivenKind::QuestionFile},
        {"letter.txt.qu1", GivenKind::EncodedFile, d / "letter.txt.mon"},
        {"OLD.qu1", GivenKind::EncodedFile, d / "OLD.MON"},
        {"alone.QU1", GivenKind::EncodedWithoutQuestionFile},
        {"twin.qu1", GivenKind::EncodedWithoutQuestionFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GivenFile given = LookAtGivenFile(d / c.name);
        EXPECT_EQ(given.kind, c.kind);
        EXPECT_EQ(given.questionFile, c.questionFile);
    }
}

TEST(GivenFileTest, ALookThatFailsSaysWhy) {
    anshou::testing::TempDir dir;
    // Linux file systems commonly limit a name to 255 bytes, so 300 letters make the look itself
    // fail. That must not be taken for Missing, which would claim the path is known to be absent.
    const GivenFile given = LookAtGivenFile(dir.path() / std::string(300, 'n'));
    EXPECT_EQ(given.kind, GivenKind::Unreadable);
    EXPECT_EQ(given.error, ENAMETOOLONG);
}
