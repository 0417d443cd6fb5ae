// SPDX-License-Identifier: MIT
// The restored file's path: the question file's path lower-cased, without
// its final ".mon".

#include "core/files/restore_target.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <unistd.h>
#include <vector>

using anshou::lowerCased;
using anshou::RestoreTargetPath;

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
    EXPECT_EQ(anshou::FreeRestoreBesideName(target, taken), fs::path(u8"/d/旅行の記録2026 (復元 3).tar"));
    EXPECT_EQ(asked.size(), 3u);

    // A broken link takes its name too: nothing is ever written through one.
    const fs::path folder = fs::temp_directory_path() / ("restore_beside_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::create_symlink(folder / "missing", folder / u8"a (復元).txt");
    EXPECT_EQ(anshou::FreeRestoreBesideName(folder / "a.txt"), folder / u8"a (復元 2).txt");
    fs::remove_all(folder);
}
