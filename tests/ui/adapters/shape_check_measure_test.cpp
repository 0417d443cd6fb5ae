// SPDX-License-Identifier: MIT
// The restoration's shape check measured over real files of many kinds that
// make_samples.sh writes: right answers never draw the question, wrong ones
// (a character changed, answers swapped, an answer missing) are caught.

#include "core/cipher/answer_key.hpp"
#include "ui/adapters/mime_type_oracle.hpp"
#include "core/files/shape_check.hpp"
#include "tests/support/temp_dir.hpp"
#include "core/cipher/transform.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace anshou {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Sample {
    std::string name;
    NameShape shape;
};

const std::vector<Sample> kSamples = {
    {"photo.png", NameShape::Signature},
    {"photo.jpg", NameShape::Signature},
    {"photo.gif", NameShape::Signature},
    {"photo.bmp", NameShape::Signature},
    {"photo.tiff", NameShape::Signature},
    {"photo.webp", NameShape::Signature},
    {"photo.ico", NameShape::Signature},
    {"report.pdf", NameShape::Signature},
    {"archive.zip", NameShape::Signature},
    {"letter.docx", NameShape::Signature},
    {"budget.xlsx", NameShape::Signature},
    {"letter.odt", NameShape::Signature},
    {"旅行の記録2026.tar", NameShape::Signature},
    {"backup.tar.gz", NameShape::Signature},
    {"photo.bmp.gz", NameShape::Signature},
    {"photo.bmp.xz", NameShape::Signature},
    {"photo.bmp.bz2", NameShape::Signature},
    {"archive.7z", NameShape::Signature},
    {"address.sqlite3", NameShape::Signature},
    {"letter.txt", NameShape::Text},
    {"memo.txt", NameShape::Text},
    {"diary.txt", NameShape::Text},
    {"diary_sjis.txt", NameShape::Text},
    {"letter_sjis.txt", NameShape::Text},
    {"memo_sjis.txt", NameShape::Text},
    {"letter_utf16.txt", NameShape::Text},
    {"english.txt", NameShape::Text},
    {"notes.md", NameShape::Text},
    {"table.csv", NameShape::Text},
    {"script.py", NameShape::Text},
    {"page.html", NameShape::Text},
    {"blob.bin", NameShape::Unknown},
    {"blob.dat", NameShape::Unknown},
    {"README", NameShape::Unknown},
};

const std::vector<std::u16string> kAnswers = {u"佐藤", u"1985", u"ポチ", u"青"};

std::u16string joined(const std::vector<std::u16string>& answers) {
    std::u16string text;
    for (const auto& answer : answers) text += answer;
    return text;
}

struct WrongAnswers {
    std::string kind;
    std::u16string text;
    bool sweep = false;  // one of the one-step changes of every character
};

// The mistakes users make: an input method's other candidate, a full-width
// digit, one character changed anywhere; answers in the wrong order; one
// answer left out.
std::vector<WrongAnswers> wrongAnswers() {
    std::vector<WrongAnswers> wrong;
    auto with = [](std::size_t index, std::u16string answer) {
        auto answers = kAnswers;
        answers[index] = std::move(answer);
        return joined(answers);
    };
    wrong.push_back({"character changed", with(0, u"砂糖")});
    wrong.push_back({"character changed", with(1, u"１985")});
    wrong.push_back({"character changed", with(2, u"ポテ")});
    wrong.push_back({"character changed", with(3, u"赤")});
    for (std::size_t a = 0; a < kAnswers.size(); ++a)
        for (std::size_t c = 0; c < kAnswers[a].size(); ++c) {
            std::u16string answer = kAnswers[a];
            answer[c] = static_cast<char16_t>(answer[c] + 1);
            wrong.push_back({"one step, each char", with(a, answer), true});
        }
    for (std::size_t a = 0; a + 1 < kAnswers.size(); ++a) {
        auto answers = kAnswers;
        std::swap(answers[a], answers[a + 1]);
        wrong.push_back({"answers swapped", joined(answers)});
    }
    for (std::size_t a = 0; a < kAnswers.size(); ++a) {
        auto answers = kAnswers;
        answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(a));
        wrong.push_back({"answer missing", joined(answers)});
    }
    return wrong;
}

class ShapeCheckMeasure : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempDir;
        const std::string command =
            std::string("bash '") + ANSHOU_SHAPE_SAMPLES_SCRIPT + "' '" + folder_->path().string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const AnswerKey right = *BuildAnswerKey(joined(kAnswers));
        for (const Sample& sample : kSamples) {
            std::string bytes = testing::readBytes(folder_->file(sample.name));
            transformBlock({reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, right, 0);
            testing::writeBytes(folder_->file(sample.name + ".qu1"), bytes);
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static ShapeVerdict check(const Sample& sample, std::u16string_view answers) {
        return CheckRestoredShape(folder_->file(sample.name + ".qu1"), folder_->file(sample.name),
                                  *BuildAnswerKey(answers), oracle());
    }
    static const MimeTypeOracle& oracle() {
        static const MimeTypeOracle oracle;
        return oracle;
    }

    static TempDir* folder_;
};

TempDir* ShapeCheckMeasure::folder_ = nullptr;

TEST_F(ShapeCheckMeasure, RightAnswersNeverDrawTheQuestion) {
    int kinds = 0;
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        if (sample.shape != NameShape::Unknown) {
            EXPECT_EQ(oracle().shapeOfName(sample.name), sample.shape);
        }
        const ShapeVerdict verdict = check(sample, joined(kAnswers));
        EXPECT_EQ(verdict,
                  sample.shape == NameShape::Unknown ? ShapeVerdict::NotChecked : ShapeVerdict::Fits);
        // The long texts end their block inside a character.
        if (sample.name.starts_with("diary")) {
            EXPECT_GT(fs::file_size(folder_->file(sample.name)), kShapeCheckBytes);
        }
        if (sample.shape != NameShape::Unknown) ++kinds;
    }
    EXPECT_GE(kinds, 15);
}

// Whether the wrong key changes every byte where these samples' signatures
// sit (the first 8 bytes; tar's "ustar" at 257): then none comes through
// whole. A wrong key that leaves them as they are cannot be seen by them.
bool changesEverySignatureByte(std::u16string_view wrong) {
    const AnswerKey right = *BuildAnswerKey(joined(kAnswers));
    const AnswerKey other = *BuildAnswerKey(wrong);
    auto differs = [&](std::size_t i) { return right[i % right.size()] != other[i % other.size()]; };
    for (std::size_t i = 0; i < 8; ++i)
        if (!differs(i)) return false;
    for (std::size_t i = 257; i < 262; ++i)
        if (!differs(i)) return false;
    return true;
}

TEST_F(ShapeCheckMeasure, WrongAnswersAreCaught) {
    const std::vector<WrongAnswers> wrong = wrongAnswers();
    // caught / tried, by the name's shape and the kind of mistake.
    std::map<std::pair<NameShape, std::string>, std::pair<int, int>> figures;
    // The users' mistakes only, and the one-step sweep apart.
    std::map<std::pair<NameShape, bool>, std::pair<int, int>> totals;
    int wholeStartChanged = 0;
    std::map<std::string, int> missedOf;
    for (const Sample& sample : kSamples) {
        for (const WrongAnswers& answers : wrong) {
            const ShapeVerdict verdict = check(sample, answers.text);
            if (sample.shape == NameShape::Unknown) {
                EXPECT_EQ(verdict, ShapeVerdict::NotChecked) << sample.name;
                continue;
            }
            const bool caught = verdict == ShapeVerdict::Mismatch;
            if (sample.shape == NameShape::Signature && changesEverySignatureByte(answers.text)) {
                EXPECT_TRUE(caught) << sample.name << " with " << answers.kind;
                ++wholeStartChanged;
            }
            auto& figure = figures[{sample.shape, answers.kind}];
            figure.first += caught;
            ++figure.second;
            auto& total = totals[{sample.shape, answers.sweep}];
            total.first += caught;
            ++total.second;
            if (!caught) ++missedOf[sample.name];
        }
    }
    for (const auto& [name, missed] : missedOf)
        std::printf("  %-22s missed %3d of %zu wrong answers\n", name.c_str(), missed, wrong.size());
    auto shapeName = [](NameShape shape) { return shape == NameShape::Text ? "text" : "signature"; };
    for (const auto& [key, figure] : figures)
        std::printf("%-9s %-18s caught %4d of %4d\n", shapeName(key.first), key.second.c_str(), figure.first,
                    figure.second);
    for (const auto& [key, total] : totals)
        std::printf("%-9s %-18s caught %4d of %4d (%.1f %%)\n", shapeName(key.first),
                    key.second ? "one-step sweep" : "users' mistakes", total.first, total.second,
                    100.0 * total.first / total.second);
    std::printf("signature files whose signature bytes the wrong key changes: %d, all caught\n",
                wholeStartChanged);
    EXPECT_GT(wholeStartChanged, 0);
    const auto text = totals[{NameShape::Text, false}];
    EXPECT_GE(text.first * 100, text.second * 95);
}

// The magic file's rules hold any bytes, "[" and line ends among them: only
// the section headers name types.
TEST(TypesWithMagicTest, ReadsTheSectionsOfTheBinaryFormat) {
    TempDir folder;
    std::string magic("MIME-Magic\0\n", 12);
    magic += "[50:image/x-one]\n>0=" + std::string("\0\x04", 2) + "[\n]\n" + "\n";
    magic += "[60:application/x-two]\n>257=" + std::string("\0\x02", 2) + "u[" + "&" +
             std::string("\xFF\xFF", 2) + "~2+10\n1>8=" + std::string("\0\x01", 2) + "\n" + "\n";
    magic += "[40:text/x-three]\n>0=" + std::string("\0\x01", 2) + "#\n";
    testing::writeBytes(folder.file("magic"), magic);
    EXPECT_EQ(typesWithMagic(folder.qfile(QStringLiteral("magic"))),
              (QSet<QString>{QStringLiteral("image/x-one"), QStringLiteral("application/x-two"),
                             QStringLiteral("text/x-three")}));
    testing::writeBytes(folder.file("other"), "not a magic file\n");
    EXPECT_TRUE(typesWithMagic(folder.qfile(QStringLiteral("other"))).isEmpty());
    // Without magic files nothing is judged by its signature.
    const MimeTypeOracle empty{QStringList{}};
    EXPECT_EQ(empty.shapeOfName("photo.png"), NameShape::Unknown);
    EXPECT_EQ(empty.shapeOfName("letter.txt"), NameShape::Text);
}

}  // namespace
}  // namespace anshou
