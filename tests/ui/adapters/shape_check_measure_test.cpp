// SPDX-License-Identifier: MIT
// The restoration's shape check measured over real files: those that
// make_samples.sh makes with Debian's tools and those it copies from the
// installed packages, each encoded with the right answers and then decoded
// with them and with the slips users make. Right answers must never draw the
// question; the figures of wrong answers caught are printed by kind.

#include "core/cipher/answer_key.hpp"
#include "core/cipher/transform.hpp"
#include "core/files/restored_preview.hpp"
#include "core/files/shape_check.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/adapters/mime_type_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace anshou {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using Answers = std::vector<std::u16string>;

std::u16string joined(const Answers& answers) {
    std::u16string text;
    for (const auto& answer : answers) text += answer;
    return text;
}

struct Slip {
    std::string kind;
    Answers answers;
};

struct AnswerSet {
    Answers right;
    std::vector<Slip> slips;
};

Answers with(Answers answers, std::size_t index, std::u16string answer) {
    answers[index] = std::move(answer);
    return answers;
}

Answers swapped(Answers answers, std::size_t a, std::size_t b) {
    std::swap(answers[a], answers[b]);
    return answers;
}

// The slips of a walk-through with an input method: its other candidate,
// a full-width digit, a last character missing or wrong, a trailing space,
// two answers swapped, hiragana for katakana.
std::vector<AnswerSet> answerSets() {
    const Answers first = {u"佐藤", u"1985", u"ポチ", u"青"};
    const Answers second = {u"pochi", u"東京", u"2001"};
    const Answers third = {u"鈴木花子", u"3月3日", u"みかん"};
    return {
        {first,
         {{"other candidate", with(first, 0, u"砂糖")},
          {"full-width digit", with(first, 1, u"１985")},
          {"last char missing", with(first, 2, u"ポ")},
          {"last char wrong", with(first, 2, u"ポテ")},
          {"trailing space", with(first, 3, u"青 ")},
          {"answers swapped", swapped(first, 0, 1)},
          {"answers swapped", swapped(first, 2, 3)},
          {"hiragana/katakana", with(first, 2, u"ぽち")}}},
        {second,
         {{"full-width letters", with(second, 0, u"ｐｏｃｈｉ")},
          {"full-width digit", with(second, 2, u"２001")},
          {"last char missing", with(second, 2, u"200")},
          {"last char wrong", with(second, 0, u"pochu")},
          {"trailing space", with(second, 1, u"東京 ")},
          {"answers swapped", swapped(second, 1, 2)},
          {"other candidate", with(second, 1, u"東響")}}},
        {third,
         {{"other candidate", with(third, 0, u"鈴木華子")},
          {"full-width digit", with(third, 1, u"３月3日")},
          {"last char missing", with(third, 2, u"みか")},
          {"last char wrong", with(third, 2, u"みかな")},
          {"trailing space", with(third, 0, u"鈴木花子 ")},
          {"answers swapped", swapped(third, 0, 2)},
          {"hiragana/katakana", with(third, 2, u"ミカン")}}},
    };
}

// Files that once drew the question with the right answers; each must be
// among the samples and restore without it.
const std::vector<std::string> kOnceDoubted = {
    "libz.so",        "script.pyc", "font.pfb",         "large.ico",  "print.ps",     "old.tar",
    "dos.txt",        "build.log",  "letter_eucjp.txt", "french.txt", "with_nul.txt", "letter_utf16le.txt",
    "letter_jis.txt",
};

AnswerKey keyOf(const Answers& answers) { return *BuildAnswerKey(joined(answers)); }

// The kind a file is counted under: its extension, or what it was copied
// as; files named .db of other kinds than SQLite apart from the databases.
std::string kindOf(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension.empty()) return "(none)";
    if (file.parent_path().filename() == "other_db") return extension + " other";
    if (extension.size() >= 2 && std::isdigit(static_cast<unsigned char>(extension[1]))) {
        // A library's version (libz.so.1.2.13): counted as .so.
        const std::string name = file.filename().string();
        if (name.find(".so.") != std::string::npos) return ".so";
    }
    return extension;
}

class ShapeCheckMeasure : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }
    static inline std::string failure_;
    static void SetUpTestSuite() {
        folder_ = new TempDir;
        const std::string command =
            std::string("bash '") + ANSHOU_SHAPE_SAMPLES_SCRIPT + "' '" + folder_->path().string() + "'";
        // A failure here must fail the tests: one in the suite's set-up
        // would only show as tests skipped.
        if (std::system(command.c_str()) != 0) {
            failure_ = "the sample files could not be made: " + command;
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder_->path()))
            if (entry.is_regular_file()) samples_->push_back(entry.path());
        std::sort(samples_->begin(), samples_->end());
        // Encoded once for each answer set, in a folder of their own.
        fs::create_directories(folder_->path() / "encoded");
        const auto sets = answerSets();
        for (const fs::path& sample : *samples_) {
            const std::string bytes = testing::readBytes(sample);
            for (std::size_t s = 0; s < sets.size(); ++s) {
                std::string encoded = bytes;
                transformBlock({reinterpret_cast<std::uint8_t*>(encoded.data()), encoded.size()},
                               keyOf(sets[s].right), 0);
                testing::writeBytes(encodedOf(sample, s), encoded);
            }
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static fs::path encodedOf(const fs::path& sample, std::size_t set) {
        std::string name = fs::relative(sample, folder_->path()).string();
        std::replace(name.begin(), name.end(), '/', '_');
        return folder_->path() / "encoded" / (std::to_string(set) + "_" + name + ".qu1");
    }
    static ShapeJudgement check(const fs::path& sample, std::size_t set, const Answers& answers) {
        return CheckRestoredShape(encodedOf(sample, set), sample, keyOf(answers), types());
    }
    static const MimeTypeOracle& types() {
        static const MimeTypeOracle oracle;
        return oracle;
    }

    static TempDir* folder_;
    static std::vector<fs::path>* samples_;
};

TempDir* ShapeCheckMeasure::folder_ = nullptr;
std::vector<fs::path>* ShapeCheckMeasure::samples_ = new std::vector<fs::path>;

struct Figures {
    int rightRuns = 0;
    int falseAlarms = 0;
    int checked = 0;  // right-answer runs whose kind was judged (not "not checked")
    int wrongRuns = 0;
    int caught = 0;
    int doubted = 0;  // caught without certainty
};

// Names that a file of no known kind may carry while being an SQLite
// database or a translation catalogue whose start a wrong key changed.
const std::set<std::string> kDoubtedKinds = {".db",      ".db other",      ".db3", ".sqlite",
                                             ".sqlite3", ".sqlite3 other", ".qm"};

// ANSHOU_PRINT_MISSES=.db (a kind, or "all") lists the wrong-answer runs
// that kind let through or only doubted, to see which slips a change
// still misses.
bool missesPrinted(const std::string& kind) {
    const char* wanted = std::getenv("ANSHOU_PRINT_MISSES");
    return wanted && (std::string(wanted) == "all" || std::string(wanted) == kind);
}

TEST_F(ShapeCheckMeasure, RightAnswersNeverDrawTheQuestionAndSlipsAreCounted) {
    const auto sets = answerSets();
    std::map<std::string, Figures> byKind;
    std::map<std::string, std::pair<int, int>> bySlip;
    for (const fs::path& sample : *samples_) {
        Figures& figures = byKind[kindOf(sample)];
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const ShapeJudgement right = check(sample, s, sets[s].right);
            ++figures.rightRuns;
            figures.checked += right.verdict == ShapeVerdict::Fits;
            if (right.verdict == ShapeVerdict::Mismatch) {
                ++figures.falseAlarms;
                ADD_FAILURE() << "right answers doubted: " << sample.filename() << " as "
                              << std::string(right.shownType.begin(), right.shownType.end());
            }
            for (const Slip& slip : sets[s].slips) {
                const ShapeJudgement wrong = check(sample, s, slip.answers);
                const bool caught = wrong.verdict == ShapeVerdict::Mismatch;
                if ((!caught || !wrong.certain) && missesPrinted(kindOf(sample)))
                    std::printf("%s: %s, set %zu, %s\n", caught ? "doubted" : "missed",
                                sample.filename().c_str(), s + 1, slip.kind.c_str());
                ++figures.wrongRuns;
                figures.caught += caught;
                auto& [caughtSlips, triedSlips] = bySlip[slip.kind];
                caughtSlips += caught;
                ++triedSlips;
                // Only the kinds' own integrity data speak of a sure
                // mismatch; a doubt without them comes only under the names
                // of kinds whose start a wrong key may hide.
                figures.doubted += caught && !wrong.certain;
                if (caught && !wrong.certain) {
                    EXPECT_TRUE(kDoubtedKinds.contains(kindOf(sample))) << sample.filename();
                }
            }
        }
    }
    std::printf("%-14s %6s %6s %7s %6s %6s %7s %7s\n", "kind", "files", "right", "alarms", "wrong", "caught",
                "rate", "doubted");
    Figures total;
    for (const auto& [kind, f] : byKind) {
        std::printf("%-14s %6d %6d %7d %6d %6d %6.1f%% %7d\n", kind.c_str(), f.rightRuns / 3, f.rightRuns,
                    f.falseAlarms, f.wrongRuns, f.caught, f.wrongRuns ? 100.0 * f.caught / f.wrongRuns : 0.0,
                    f.doubted);
        total.rightRuns += f.rightRuns;
        total.falseAlarms += f.falseAlarms;
        total.wrongRuns += f.wrongRuns;
        total.caught += f.caught;
        total.doubted += f.doubted;
    }
    std::printf("%-14s %6d %6d %7d %6d %6d %6.1f%% %7d\n", "all", total.rightRuns / 3, total.rightRuns,
                total.falseAlarms, total.wrongRuns, total.caught, 100.0 * total.caught / total.wrongRuns,
                total.doubted);
    for (const auto& [kind, figure] : bySlip)
        std::printf("slip %-20s caught %5d of %5d\n", kind.c_str(), figure.first, figure.second);
    EXPECT_EQ(total.falseAlarms, 0);
    EXPECT_GT(total.rightRuns, 300);
}

TEST_F(ShapeCheckMeasure, FilesOnceDoubtedRestoreWithoutTheQuestion) {
    const auto sets = answerSets();
    for (const std::string& name : kOnceDoubted) {
        SCOPED_TRACE(name);
        const fs::path sample = folder_->file(name);
        if (name == "font.pfb" && !fs::exists(sample)) {
            std::printf("no Type 1 font installed: %s left out\n", name.c_str());
            continue;
        }
        ASSERT_TRUE(fs::exists(sample));
        EXPECT_NE(check(sample, 0, sets[0].right).verdict, ShapeVerdict::Mismatch);
    }
}

// Texts are judged by their own rules: every encoding people use reads as
// text with the right answers, and the slips that change a byte's class are
// caught in all of them.
TEST_F(ShapeCheckMeasure, TextsOfEveryEncodingFitWithTheRightAnswers) {
    const auto sets = answerSets();
    for (const std::string name :
         {"letter.txt", "letter_sjis.txt", "letter_eucjp.txt", "letter_jis.txt", "letter_utf16.txt",
          "letter_utf16le.txt", "letter_utf16be.txt", "french.txt", "dos.txt", "build.log", "with_nul.txt",
          "diary.txt", "diary_sjis.txt"}) {
        SCOPED_TRACE(name);
        const ShapeJudgement judged = check(folder_->file(name), 0, sets[0].right);
        EXPECT_EQ(judged.verdict, ShapeVerdict::Fits);
        EXPECT_EQ(judged.shownType, u"テキスト");
    }
    // The long texts end their prefix inside a character.
    EXPECT_GT(fs::file_size(folder_->file("diary.txt")), kShapePrefixBytes);
}

// A name that tells nothing gets the judgement of what its bytes show.
TEST_F(ShapeCheckMeasure, NamesThatTellNothingAreJudgedByTheirBytes) {
    const auto sets = answerSets();
    for (const std::string name : {"blob.bin", "picture.dat", "program.bin", "README", "ls"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(check(folder_->file(name), 0, sets[0].right).verdict, ShapeVerdict::Mismatch);
    }
    // Text under a name that tells nothing is not judged: such files hold anything.
    EXPECT_EQ(check(folder_->file("README"), 0, sets[0].slips[0].answers).verdict, ShapeVerdict::NotChecked);
}

// The check reads the prefix and a bounded number of bytes beyond it, for
// a file of any size.
TEST_F(ShapeCheckMeasure, ReadsABoundedNumberOfBytes) {
    const auto sets = answerSets();
    for (const fs::path& sample : *samples_) {
        RestoredPreview preview(encodedOf(sample, 0), keyOf(sets[0].right));
        (void)JudgeRestoredShape(preview, sample, types());
        EXPECT_LE(preview.bytesRead(), kShapePrefixBytes + shapes::kExtraReadBytes) << sample.filename();
    }
}

}  // namespace
}  // namespace anshou
