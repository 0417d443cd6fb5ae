// SPDX-License-Identifier: MIT
// The restored file's path: the question file's path lower-cased, without
// its final ".mon"; and the free name beside it when the user keeps what
// stands there.

#include "core/files/restore_target.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stop_token>
#include <tuple>
#include <unistd.h>
#include <vector>

using anshou::lowerCased;
using anshou::RestoreTargetPath;
using anshou::testing::becomeOrdinaryUser;
using anshou::testing::ChildOutcome;
using anshou::testing::fileErrorInChild;
using anshou::testing::ScratchDir;
using anshou::testing::spit;

TEST(RestoreTargetPathTest, LowerCasesAndDropsTheFinalMon) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\Data\\Report.doc.mon", u"c:\\data\\report.doc"},
        {u"c:\\x.month\\a.txt.mon", u"c:\\x.month\\a.txt"},
        {u"a.mon.mon", u"a.mon"},
        {u"A.TXT.MON", u"a.txt"},
        {u"/home/u/ファイル.TXT.Mon", u"/home/u/ファイル.txt"},
        {u"/data/questions.txt", u"/data/questions.txt"},  // no ".mon": the question file itself
        {u".mon", u""},
        {u"mon", u"mon"},
    };
    for (const auto& [question, target] : cases) EXPECT_EQ(RestoreTargetPath(question), target);
}

TEST(RestoreTargetPathTest, LowerCasesEveryLetterThatHasALowerCase) {
    EXPECT_EQ(lowerCased(u"ÀÉÎ ΑΒΓ ДЖ ＡＢＣ abc 漢字 ｱ"), u"àéî αβγ дж ａｂｃ abc 漢字 ｱ");
    // Surrogate pairs pass unchanged.
    EXPECT_EQ(lowerCased(u"\U0001F600"), u"\U0001F600");
}

TEST(RestoreBesideNameTest, KeepsTheExtensionAndCounts) {
    using anshou::RestoreBesideName;
    namespace fs = std::filesystem;
    const std::tuple<fs::path, unsigned, fs::path> cases[] = {
        {u8"/d/旅行の記録2026.tar", 1, u8"/d/旅行の記録2026 (復元).tar"},
        {u8"/d/旅行の記録2026.tar", 2, u8"/d/旅行の記録2026 (復元 2).tar"},
        {u8"/d/旅行の記録2026.tar", 11, u8"/d/旅行の記録2026 (復元 11).tar"},
        {u8"/d/backup.tar.gz", 1, u8"/d/backup (復元).tar.gz"},
        {u8"/d/BACKUP.TAR.XZ", 1, u8"/d/BACKUP (復元).TAR.XZ"},
        {u8"/d/report.v2.pdf", 1, u8"/d/report.v2 (復元).pdf"},
        {u8"/d/README", 1, u8"/d/README (復元)"},
        {u8"/d/.profile", 1, u8"/d/.profile (復元)"},
        {u8"/d.x/data", 2, u8"/d.x/data (復元 2)"},
    };
    for (const auto& [target, n, expected] : cases)
        EXPECT_EQ(RestoreBesideName(target, n), expected) << target;
}

TEST(RestoreBesideNameTest, TheFirstNameNothingStandsAt) {
    namespace fs = std::filesystem;
    const fs::path target = u8"/d/旅行の記録2026.tar";
    std::vector<fs::path> asked;
    const auto taken = [&](const fs::path& p) {
        asked.push_back(p);
        return asked.size() < 3;
    };
    EXPECT_EQ(anshou::FreeRestoreBesideName(target, anshou::noRunControl(), taken),
              fs::path(u8"/d/旅行の記録2026 (復元 3).tar"));
    EXPECT_EQ(asked.size(), 3u);

    // A broken link takes its name too: nothing is ever written through one.
    ScratchDir folder;
    fs::create_symlink(folder / "missing", folder / "a (復元).txt");
    EXPECT_EQ(anshou::FreeRestoreBesideName(folder / "a.txt"), folder / "a (復元 2).txt");
}

// Names of 250 to 255 bytes: あ is three bytes, so the cut must step back
// to a whole character; the extension always stays.
TEST(RestoreBesideNameTest, ANameOverTheLimitIsShortenedBeforeTheMarkByWholeCharacters) {
    namespace fs = std::filesystem;
    for (std::size_t length = 250; length <= 255; ++length) {
        const std::size_t stemBytes = length - 4;
        std::string stem(stemBytes % 3, 'a');
        while (stem.size() < stemBytes) stem += "あ";
        for (unsigned n : {1u, 2u, 12u}) {
            SCOPED_TRACE(std::to_string(length) + " bytes, name " + std::to_string(n));
            const std::string mark = n == 1 ? " (復元)" : " (復元 " + std::to_string(n) + ")";
            const std::string name =
                anshou::RestoreBesideName(fs::path("/d") / (stem + ".bin"), n).filename().string();
            ASSERT_LE(name.size(), anshou::kCommonNameLimit);
            ASSERT_GE(name.size(), mark.size() + 4);
            EXPECT_EQ(name.substr(name.size() - mark.size() - 4), mark + ".bin");
            const std::string kept = name.substr(0, name.size() - mark.size() - 4);
            EXPECT_EQ(stem.compare(0, kept.size(), kept), 0);
            // Cut between characters, and no more than one character short.
            if (kept.size() < stem.size()) {
                EXPECT_NE(static_cast<unsigned char>(stem[kept.size()]) & 0xC0, 0x80);
            }
            EXPECT_GT(kept.size() + 3, anshou::kCommonNameLimit - mark.size() - 4);
        }
    }
    // An "extension" that leaves no room is shortened as part of the name.
    const std::string longExtension = "x." + std::string(250, 'e');
    const std::string name = anshou::RestoreBesideName(fs::path("/d") / longExtension, 1).filename().string();
    EXPECT_EQ(name, longExtension.substr(0, 255 - 9) + " (復元)");
    // Not even the mark fits.
    try {
        anshou::RestoreBesideName("/d/a.txt", 1, 8);
        ADD_FAILURE() << "no error";
    } catch (const anshou::FileError& error) {
        EXPECT_EQ(error.errorCode(), ENAMETOOLONG);
        EXPECT_EQ(error.path(), fs::path("/d/a.txt"));
    }
}

TEST(RestoreBesideNameTest, ALongNameOnDiskFindsItsShortenedFreeName) {
    namespace fs = std::filesystem;
    ScratchDir folder;
    std::string stem;
    for (int i = 0; i < 82; ++i) stem += "あ";
    const fs::path target = folder / (stem + ".bin");  // 250 bytes: " (復元)" makes 259
    spit(target, "x");
    const std::string shortened = stem.substr(0, 80 * 3);
    EXPECT_EQ(anshou::FreeRestoreBesideName(target), folder / (shortened + " (復元).bin"));
    spit(folder / (shortened + " (復元).bin"), "an earlier restoration");
    EXPECT_EQ(anshou::FreeRestoreBesideName(target), folder / (shortened + " (復元 2).bin"));
}

// Only a real entry takes a name: a lookup that fails ends the search with
// the name and the reason, where it once counted as taken and never ended.
TEST(RestoreBesideNameTest, ALookupThatFailsEndsTheSearchWithTheReason) {
    namespace fs = std::filesystem;
    ScratchDir folder;
    try {
        anshou::somethingStandsAt(folder / std::string(300, 'n'));
        ADD_FAILURE() << "no error";
    } catch (const anshou::FileError& error) {
        EXPECT_EQ(error.op(), anshou::FileOp::Inspect);
        EXPECT_EQ(error.errorCode(), ENAMETOOLONG);
    }

    // A folder this user cannot search (root becomes nobody to be refused).
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    fs::permissions(folder.path(), fs::perms(0755));
    fs::permissions(locked, fs::perms(0600));
    const ChildOutcome outcome =
        fileErrorInChild(becomeOrdinaryUser, [&] { anshou::FreeRestoreBesideName(locked / "plan.doc"); });
    fs::permissions(locked, fs::perms(0755));
    ASSERT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, anshou::FileOp::Inspect);
    EXPECT_EQ(outcome.errorCode, EACCES);
    EXPECT_EQ(fs::path(outcome.path), locked / "plan (復元).doc");
}

TEST(RestoreBesideNameTest, TheSearchIsBoundedAndStopsWhenAsked) {
    namespace fs = std::filesystem;
    unsigned asked = 0;
    const auto everyNameTaken = [&](const fs::path&) { return ++asked > 0; };
    try {
        anshou::FreeRestoreBesideName("/d/a.txt", anshou::noRunControl(), everyNameTaken);
        ADD_FAILURE() << "no error";
    } catch (const anshou::FileError& error) {
        EXPECT_EQ(error.op(), anshou::FileOp::Create);
        EXPECT_EQ(error.errorCode(), EEXIST);
        EXPECT_EQ(error.path(), fs::path("/d/a (復元 " + std::to_string(anshou::kMaxBesideNames) + ").txt"));
    }
    EXPECT_EQ(asked, anshou::kMaxBesideNames);

    std::stop_source stop;
    const anshou::RunControl control(stop.get_token(), {});
    asked = 0;
    const auto stopAtTheThird = [&](const fs::path&) {
        if (++asked == 3) stop.request_stop();
        return true;
    };
    EXPECT_THROW(anshou::FreeRestoreBesideName("/d/a.txt", control, stopAtTheThird), anshou::RunCancelled);
    EXPECT_EQ(asked, 3u);
}
