// SPDX-License-Identifier: MIT
// Encodings and restorations that fail or die at every step they take on the
// disk: each write, flush, rename, link and unlink in turn fails with EIO, or
// the process is killed there (SIGKILL, in a forked child). After a failure
// the run saw, the earlier pair (or the earlier file at the restore target)
// is there byte for byte, or the whole new one; after a kill, a whole pair
// can be found under the pair's names or the names that
// interruptedWritesBeside lists, and the files under the pair's names
// restore to one of the two originals. Each case also runs on a file system
// without unnamed files, hard links or exchanging renames.

#include "core/cipher/answer_key.hpp"
#include "core/files/encode_run.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "core/disk/file_io.hpp"
#include "core/files/restore_run.hpp"
#include "core/disk/staged_file.hpp"
#include "tests/support/system_calls.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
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

// What the file system lacks in a variant.
struct Variant {
    const char* name;
    std::vector<calls::Feature> missing;
};
const Variant kVariants[] = {
    {"all features", {}},
    {"named working files, no hard links", {calls::Feature::UnnamedFiles, calls::Feature::HardLinks}},
    {"no hard links, no exchange",
     {calls::Feature::UnnamedFiles, calls::Feature::HardLinks, calls::Feature::Exchange}},
};

void applyVariant(const Variant& variant) {
    calls::reset();
    for (const auto feature : variant.missing)
        calls::refuse(feature, feature == calls::Feature::Exchange ? EINVAL : EPERM);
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
            try {
                EncodeFile(folder.chosen, kNewEntries, keyOf(kNewKey));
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
            if (failure)
                for (const auto& left : failure->leftBehind()) told.insert(left.filename().string());
            // A run that succeeded may leave the earlier encoded file beside
            // when it cannot be removed; loading the question file names it.
            if (!failure)
                for (const auto& left : interruptedWritesBeside(folder.dir.file("plan.doc.qu1")))
                    told.insert(left.filename().string());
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
            // Every file that holds a question file or an encoded file, by
            // the names the tool looks at.
            auto holds = [&](const char* output, const std::string& bytes) {
                std::vector<fs::path> names = interruptedWritesBeside(folder.dir.file(output));
                names.push_back(folder.dir.file(output));
                for (const auto& name : names)
                    if (fs::exists(name) && readBytes(name) == bytes) return true;
                return false;
            };
            const bool earlierPair =
                holds("plan.doc.mon", kEarlierQuestions) && holds("plan.doc.qu1", folder.earlierEncoded());
            const bool newPair =
                holds("plan.doc.mon", kNewQuestions) && holds("plan.doc.qu1", folder.newEncoded());
            EXPECT_TRUE(earlierPair || newPair);
            // The pair's own names: whole, or the earlier question file with
            // the new encoded file while the earlier one waits beside it.
            const std::string mon = after.at("plan.doc.mon");
            const std::string qu1 = after.count("plan.doc.qu1") ? after.at("plan.doc.qu1") : "(none)";
            if (mon == kNewQuestions) {
                EXPECT_TRUE(qu1 == folder.newEncoded());
                EXPECT_TRUE(folder.restoredFromThePair() == folder.original);
            } else if (qu1 == folder.earlierEncoded()) {
                EXPECT_TRUE(folder.restoredFromThePair() == folder.earlierOriginal);
            } else {
                EXPECT_FALSE(interruptedWritesBeside(folder.dir.file("plan.doc.qu1")).empty());
            }
        }
        EXPECT_GT(kills, 5) << variant.name;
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
