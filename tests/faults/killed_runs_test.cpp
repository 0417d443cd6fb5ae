// SPDX-License-Identifier: MIT
// Encodings and restorations that fail or die at every step they take on the
// disk: each write, flush, rename, link and unlink in turn fails with EIO, or
// the process is killed there (SIGKILL, in a forked child). After a failure
// the run saw, the earlier pair (or the earlier file at the restore target)
// is there byte for byte, or the whole new one; after a kill, a whole pair
// can be found under the pair's names or the names that
// interruptedWritesBeside lists, and the files under the pair's names
// restore to one of the two originals. Each case also runs on a file system
// without unnamed files or hard links, and on one without /proc.

#include "core/cipher/answer_key.hpp"
#include "core/files/encode_run.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "core/disk/file_io.hpp"
#include "core/files/restore_run.hpp"
#include "core/disk/staged_file.hpp"
#include "tests/support/system_calls.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

const std::vector<QuestionEntry> kNewEntries{{u"new question", u"k"}};
const std::string kNewKey = "k";
const std::string kEarlierKey = "e";
const std::string kEarlierQuestions = "earlier question\r\n";
const std::string kNewQuestions = "new question\r\n";

AnswerKey keyOf(const std::string& text) {
    return AnswerKey(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// What the system lacks in a variant, and what it says instead.
struct Variant {
    const char* name;
    std::vector<std::pair<calls::Feature, int>> missing;
};
const Variant kVariants[] = {
    {"all features", {}},
    // FAT, exFAT: every working file named, no second name for a file.
    {"named working files, no hard links",
     {{calls::Feature::UnnamedFiles, EOPNOTSUPP}, {calls::Feature::HardLinks, EPERM}}},
    // A bare chroot: unnamed files, but no /proc to link them through and
    // no capability to link them by descriptor.
    {"no /proc", {{calls::Feature::ProcLinks, ENOENT}, {calls::Feature::EmptyPathLinks, ENOENT}}},
};

void applyVariant(const Variant& variant) {
    calls::reset();
    for (const auto& [feature, error] : variant.missing) calls::refuse(feature, error);
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Under which kind of name a file stands, for an output.
enum class Place { Own, Working, Earlier };

// Every place in the folder where bytes stand under a name that belongs to output.
std::set<Place> placesOf(const std::map<std::string, std::string>& folder, const std::string& output,
                         const std::string& bytes) {
    std::set<Place> places;
    for (const auto& [name, held] : folder) {
        if (held != bytes) continue;
        if (name == output) places.insert(Place::Own);
        if (startsWith(name, output + kWorkingInfix)) places.insert(Place::Working);
        if (startsWith(name, output + kEarlierInfix)) places.insert(Place::Earlier);
    }
    return places;
}

struct EncodingFolder {
    TempDir dir;
    fs::path chosen = dir.file("plan.doc");
    std::string original = randomBytes(kBlockSize + 11, 6);  // two blocks: a step between them
    std::string earlierOriginal = randomBytes(5000, 7);
    EncodingFolder() {
        writeBytes(chosen, original);
        writeBytes(dir.file("plan.doc.mon"), kEarlierQuestions);
        writeBytes(dir.file("plan.doc.qu1"), xorWith(earlierOriginal, kEarlierKey));
    }
    std::string newEncoded() const { return xorWith(original, kNewKey); }
    std::string earlierEncoded() const { return xorWith(earlierOriginal, kEarlierKey); }

    // Restores the pair under its own names with the answers of the pair
    // its question file belongs to; the restored bytes.
    std::string restoredFromThePair() const {
        const bool isNew = readBytes(dir.file("plan.doc.mon")) == kNewQuestions;
        RestoreFile(ResolveRestorePaths(dir.file("plan.doc.mon")), keyOf(isNew ? kNewKey : kEarlierKey));
        return readBytes(chosen);
    }
};

// Runs work in a child killed at step n; false when the run ended first.
bool killedAtStep(int n, const Variant& variant, const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        applyVariant(variant);
        calls::killAtStep(n);
        try {
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) ADD_FAILURE() << "the run failed at step " << n;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

TEST(FailedRuns, AnEncodingFailedAtAnyStepKeepsOnePairWhole) {
    for (const auto& variant : kVariants) {
        int failures = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(variant.name) + ", step " + std::to_string(n));
            EncodingFolder folder;
            applyVariant(variant);
            calls::failStep(n, EIO);
            std::optional<FileError> failure;
            EncodeOutcome outcome;
            try {
                outcome = EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey));
            } catch (const FileError& error) {
                failure = error;
            }
            const bool reached = calls::stepsTaken() >= n;
            calls::reset();
            if (!reached) break;  // the run took fewer steps: every one was tried

            auto after = folderContents(folder.dir.path());
            ASSERT_TRUE(after.at("plan.doc") == folder.original);
            const bool newPair = !failure || failure->op() == FileOp::InPlaceUnconfirmed;
            if (newPair) {
                EXPECT_EQ(after.at("plan.doc.mon"), kNewQuestions);
                EXPECT_TRUE(after.at("plan.doc.qu1") == folder.newEncoded());
            } else {
                ++failures;
                EXPECT_EQ(after.at("plan.doc.mon"), kEarlierQuestions);
                EXPECT_TRUE(after.at("plan.doc.qu1") == folder.earlierEncoded());
            }
            // Nothing else stays that the user was not told of.
            std::set<std::string> told;
            if (failure) {
                for (const auto& left : failure->leftBehind()) told.insert(left.filename().string());
                EXPECT_FALSE(failure->splitPair()) << "one failure split the pair";
            }
            // A run that succeeded may leave the earlier encoded file beside
            // when it cannot be removed: the run names it, and loading the
            // question file takes the new pair as whole.
            if (!failure) {
                if (!outcome.earlierLeftBeside.empty()) {
                    told.insert(outcome.earlierLeftBeside.filename().string());
                    EXPECT_TRUE(readBytes(outcome.earlierLeftBeside) == folder.earlierEncoded());
                }
                EXPECT_TRUE(
                    interruptedEncodingFiles(ResolveRestorePaths(folder.dir.file("plan.doc.mon"))).empty());
            }
            for (const auto& [name, bytes] : after) {
                if (name != "plan.doc" && name != "plan.doc.mon" && name != "plan.doc.qu1") {
                    EXPECT_TRUE(told.count(name)) << "left without a word: " << name;
                }
            }
            EXPECT_TRUE(folder.restoredFromThePair() == (newPair ? folder.original : folder.earlierOriginal));
        }
        EXPECT_GT(failures, 5) << variant.name;
    }
}

TEST(FailedRuns, TheSecondRenameRefusedPutsTheEarlierEncodedFileBack) {
    // What a sticky folder did before its owner check: the first rename
    // passes, the second fails.
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        EncodingFolder folder;
        applyVariant(variant);
        calls::failRenamesOnto("plan.doc.mon", EPERM);
        EXPECT_THROW(EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey)), FileError);
        calls::reset();
        EXPECT_EQ(readBytes(folder.dir.file("plan.doc.mon")), kEarlierQuestions);
        EXPECT_TRUE(readBytes(folder.dir.file("plan.doc.qu1")) == folder.earlierEncoded());
        EXPECT_EQ(namesIn(folder.dir.path()).size(), 3u);
    }
}

TEST(KilledRuns, AnEncodingKilledAtAnyStepLeavesAWholePairThatCanBeFound) {
    for (const auto& variant : kVariants) {
        int kills = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(variant.name) + ", step " + std::to_string(n));
            EncodingFolder folder;
            if (!killedAtStep(n, variant, [&] { EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey)); }))
                break;
            ++kills;
            const auto after = folderContents(folder.dir.path());
            ASSERT_TRUE(after.at("plan.doc") == folder.original);
            // The earlier encoded file is under its own name or under the
            // earlier name the recovery steps use, never a working name; the
            // new files under the pair's names or working names.
            const auto earlierEncoded = placesOf(after, "plan.doc.qu1", folder.earlierEncoded());
            const auto newEncoded = placesOf(after, "plan.doc.qu1", folder.newEncoded());
            const auto newQuestions = placesOf(after, "plan.doc.mon", kNewQuestions);
            EXPECT_FALSE(earlierEncoded.empty() && newEncoded.empty()) << "no encoded file is left";
            EXPECT_FALSE(earlierEncoded.count(Place::Working))
                << "the earlier encoded file has a working name";
            EXPECT_FALSE(newEncoded.count(Place::Earlier) || newQuestions.count(Place::Earlier));
            // The question file completes the pair, and every file under a
            // pair's name has its partner where the tool looks.
            const std::string mon = after.at("plan.doc.mon");
            const std::string qu1 = after.count("plan.doc.qu1") ? after.at("plan.doc.qu1") : "(none)";
            const bool newMon = mon == kNewQuestions;
            EXPECT_TRUE(newMon || mon == kEarlierQuestions);
            if (newMon) {
                EXPECT_TRUE(qu1 == folder.newEncoded());
            }
            if (qu1 == folder.newEncoded()) {
                EXPECT_FALSE(newQuestions.empty()) << "the new question file is lost";
            }
            if (!newMon) {
                EXPECT_FALSE(earlierEncoded.empty()) << "the earlier pair is broken";
            }
            // Restored from the pair under its own names, or warned of on load.
            const bool whole = newMon || qu1 == folder.earlierEncoded();
            if (!whole) {
                EXPECT_FALSE(
                    interruptedEncodingFiles(ResolveRestorePaths(folder.dir.file("plan.doc.mon"))).empty());
            }
            if (whole) {
                EXPECT_TRUE(folder.restoredFromThePair() ==
                            (newMon ? folder.original : folder.earlierOriginal));
            }
        }
        EXPECT_GT(kills, 5) << variant.name;
    }
}

TEST(FailedRuns, AQuestionFileAndAnUndoThatBothFailKeepEveryFileAndSayWhere) {
    for (const auto& variant : kVariants) {
        for (const bool earlierPair : {true, false}) {
            SCOPED_TRACE(std::string(variant.name) +
                         (earlierPair ? ", over an earlier pair" : ", first pair"));
            EncodingFolder folder;
            if (!earlierPair) {
                fs::remove(folder.dir.file("plan.doc.mon"));
                fs::remove(folder.dir.file("plan.doc.qu1"));
            }
            applyVariant(variant);
            calls::failRenamesOnto("plan.doc.mon", EPERM);
            // The undo: the earlier encoded file back, or the new one deleted.
            if (earlierPair) calls::failRenamesFrom(kEarlierInfix, EIO);
            else calls::failUnlinksOf("plan.doc.qu1", EIO);
            std::optional<FileError> failure;
            try {
                EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey));
            } catch (const FileError& error) {
                failure = error;
            }
            calls::reset();
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->path(), folder.dir.file("plan.doc.mon"));
            ASSERT_TRUE(failure->splitPair());
            const SplitPair split = *failure->splitPair();
            EXPECT_TRUE(failure->leftBehind().empty()) << "a file of the pairs was called deletable";

            EXPECT_EQ(split.firstOutput, folder.dir.file("plan.doc.qu1"));
            EXPECT_EQ(split.lastOutput, folder.dir.file("plan.doc.mon"));
            EXPECT_TRUE(readBytes(split.firstOutput) == folder.newEncoded());
            EXPECT_EQ(readBytes(split.lastNew), kNewQuestions);
            EXPECT_TRUE(isWorkingFileOf(split.lastNew, split.lastOutput));
            std::set<std::string> expected{"plan.doc", "plan.doc.qu1", split.lastNew.filename().string()};
            if (earlierPair) {
                EXPECT_TRUE(readBytes(split.firstEarlier) == folder.earlierEncoded());
                EXPECT_EQ(readBytes(split.lastOutput), kEarlierQuestions);
                expected.insert({"plan.doc.mon", split.firstEarlier.filename().string()});
            } else {
                EXPECT_TRUE(split.firstEarlier.empty());
            }
            EXPECT_EQ(namesIn(folder.dir.path()), expected);
            if (earlierPair) {
                EXPECT_FALSE(interruptedEncodingFiles(ResolveRestorePaths(split.lastOutput)).empty());
            }

            // The steps the message gives for the new pair make it whole.
            fs::rename(split.lastNew, split.lastOutput);
            if (earlierPair) fs::remove(split.firstEarlier);
            EXPECT_TRUE(folder.restoredFromThePair() == folder.original);
        }
    }
}

TEST(FailedRuns, AnEarlierEncodedFileMovedAsideThatCannotGoBackIsNamed) {
    // Without hard links the earlier encoded file is moved aside; when the
    // new one cannot take its place and the move cannot be undone either,
    // the user must hear where the earlier one is.
    EncodingFolder folder;
    applyVariant(kVariants[1]);
    calls::failRenamesOnto("plan.doc.qu1", EIO);
    std::optional<FileError> failure;
    try {
        EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey));
    } catch (const FileError& error) {
        failure = error;
    }
    calls::reset();
    ASSERT_TRUE(failure);
    ASSERT_TRUE(failure->misplaced());
    EXPECT_EQ(failure->misplaced()->belongs, folder.dir.file("plan.doc.qu1"));
    EXPECT_TRUE(readBytes(failure->misplaced()->where) == folder.earlierEncoded());
    EXPECT_EQ(readBytes(folder.dir.file("plan.doc.mon")), kEarlierQuestions);
    EXPECT_EQ(
        namesIn(folder.dir.path()),
        (std::set<std::string>{"plan.doc", "plan.doc.mon", failure->misplaced()->where.filename().string()}));
}

// The changes to the folder in order, and where each kind first appears.
struct FolderSteps {
    std::vector<std::string> changes = calls::folderChanges();
    std::size_t first(const std::function<bool(const std::string&)>& is) const {
        return static_cast<std::size_t>(std::find_if(changes.begin(), changes.end(), is) - changes.begin());
    }
    bool flushBetween(std::size_t from, std::size_t to) const {
        return from < to && to <= changes.size() &&
               std::find(changes.begin() + static_cast<long>(from), changes.begin() + static_cast<long>(to),
                         "flush") != changes.begin() + static_cast<long>(to);
    }
};

TEST(KilledRuns, TheFolderIsFlushedBetweenTheStepsARecoveryReliesOn) {
    // Where a file system does not keep the order of a folder's changes, a
    // power cut between two renames could otherwise leave the new question
    // file beside the earlier encoded file, with no earlier name beside.
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        EncodingFolder folder;
        applyVariant(variant);
        EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey));
        const FolderSteps steps;
        calls::reset();
        const std::string qu1 = "plan.doc.qu1", mon = "plan.doc.mon";
        const std::size_t aside = steps.first([&](const std::string& c) {
            return (startsWith(c, "link " + qu1 + " ") || startsWith(c, "rename " + qu1 + " ")) &&
                   c.find(kEarlierInfix) != std::string::npos;
        });
        const auto switchOf = [&](const std::string& output) {
            return steps.first([&](const std::string& c) {
                return startsWith(c, "rename " + output + kWorkingInfix) && c.size() > output.size() &&
                       c.compare(c.size() - output.size() - 1, std::string::npos, " " + output) == 0;
            });
        };
        const std::size_t firstSwitch = switchOf(qu1), lastSwitch = switchOf(mon);
        ASSERT_LT(aside, steps.changes.size()) << ::testing::PrintToString(steps.changes);
        ASSERT_LT(lastSwitch, steps.changes.size()) << ::testing::PrintToString(steps.changes);
        // Both working names exist before the first output changes (an
        // unnamed file is linked under one; a named one had it all along).
        const std::size_t monNamed = steps.first([&](const std::string& c) {
            return startsWith(c, "link ") && c.find(" " + mon + kWorkingInfix) != std::string::npos;
        });
        if (monNamed < steps.changes.size()) {
            EXPECT_LT(monNamed, firstSwitch);
        }
        EXPECT_TRUE(steps.flushBetween(aside, firstSwitch)) << ::testing::PrintToString(steps.changes);
        EXPECT_TRUE(steps.flushBetween(firstSwitch, lastSwitch)) << ::testing::PrintToString(steps.changes);
        EXPECT_TRUE(steps.flushBetween(lastSwitch, steps.changes.size()))
            << ::testing::PrintToString(steps.changes);
    }
}

TEST(KilledRuns, ARestorationKilledAtAnyStepLeavesTheEarlierFileOrTheRestoredOne) {
    for (const auto& variant : kVariants) {
        int kills = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(variant.name) + ", step " + std::to_string(n));
            TempDir dir;
            const std::string original = randomBytes(kBlockSize + 5, 8);
            writeBytes(dir.file("data.bin.mon"), "q\r\n");
            writeBytes(dir.file("data.bin.qu1"), xorWith(original, kNewKey));
            writeBytes(dir.file("data.bin"), "the only copy of a newer file");
            const RestorePaths paths = ResolveRestorePaths(dir.file("data.bin.mon"));
            if (!killedAtStep(n, variant, [&] { RestoreFile(paths, keyOf(kNewKey)); })) break;
            ++kills;
            const std::string target = readBytes(dir.file("data.bin"));
            EXPECT_TRUE(target == original || target == "the only copy of a newer file");
            EXPECT_TRUE(readBytes(dir.file("data.bin.qu1")) == xorWith(original, kNewKey));
        }
        EXPECT_GT(kills, 3) << variant.name;
    }
}
