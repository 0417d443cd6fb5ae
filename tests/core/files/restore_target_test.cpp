// The restored file's path: the question file's path lower-cased, without
// its final ".mon".

#include "restore_target.hpp"

#include <gtest/gtest.h>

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
