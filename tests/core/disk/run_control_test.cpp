// SPDX-License-Identifier: MIT
// Progress and stop requests of the long file operations: progress goes up
// block by block to the total, a stop is honoured between two blocks, and a
// stopped run leaves the files as a user must find them.

#include "core/cipher/answer_key.hpp"
#include "core/files/compare_files.hpp"
#include "core/files/encode_run.hpp"
#include "core/disk/file_io.hpp"
#include "tests/support/folder_contents.hpp"
#include "core/files/obliterate.hpp"
#include "core/files/restore_run.hpp"
#include "core/disk/run_control.hpp"
#include "tests/support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

using namespace anshou;
using anshou::testing::folderContents;
using anshou::testing::randomBytes;
using anshou::testing::ScratchDir;
using anshou::testing::slurp;
using anshou::testing::spit;
namespace fs = std::filesystem;

namespace {

// Three whole blocks and a short one: four reports when nothing stops.
constexpr std::size_t kLength = 3 * kBlockSize + 5;
constexpr std::size_t kBlocks = 4;

const AnswerKey& key() {
    static const AnswerKey answers = *BuildAnswerKey(u"あお7");
    return answers;
}

// Records every report, and asks for a stop once it has seen stopAfter of them.
class Watcher {
public:
    explicit Watcher(std::size_t stopAfter = SIZE_MAX)
        : control_(source_.get_token(), [this, stopAfter](std::uint64_t done, std::uint64_t total) {
              reports.emplace_back(done, total);
              if (reports.size() >= stopAfter) source_.request_stop();
          }) {}
    const RunControl& control() const { return control_; }
    void stopNow() { source_.request_stop(); }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;

private:
    std::stop_source source_;
    RunControl control_;
};

void expectRisingToTheTotal(const Watcher& watcher, std::uint64_t total) {
    ASSERT_EQ(watcher.reports.size(), kBlocks);
    std::uint64_t last = 0;
    for (const auto& [done, reportedTotal] : watcher.reports) {
        EXPECT_GT(done, last);
        EXPECT_EQ(reportedTotal, total);
        last = done;
    }
    EXPECT_EQ(last, total);
}

// Each long operation on a scratch folder holding "file" (kLength bytes),
// its encoded pair and an equal "twin".
struct Operation {
    const char* name;
    std::function<void(const fs::path& folder, const RunControl&)> run;
};

const std::vector<QuestionEntry> kEntries{{u"q", u"k"}};

const Operation kOperations[] = {
    {"encoding", [](const fs::path& d, const RunControl& c) { EncodeFile(d / "file", kEntries, key(), c); }},
    {"restoration", [](const fs::path& d,
                       const RunControl& c) { RestoreFile(ResolveRestorePaths(d / "file.mon"), key(), c); }},
    {"comparison", [](const fs::path& d, const RunControl& c) { CompareFiles(d / "file", d / "twin", c); }},
    {"obliteration", [](const fs::path& d, const RunControl& c) { ObliterateFile(d / "file", nullptr, c); }},
};

void makeFiles(const ScratchDir& dir) {
    const std::string bytes = randomBytes(kLength, 1);
    spit(dir / "file", bytes);
    spit(dir / "twin", bytes);
    spit(dir / "file.mon", "q\r\n");
    EncodeFile(dir / "file", kEntries, key());
}

}  // namespace

TEST(RunControlTest, ProgressRisesBlockByBlockToTheTotal) {
    for (const auto& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        ScratchDir dir;
        makeFiles(dir);
        Watcher watcher;
        operation.run(dir.path(), watcher.control());
        expectRisingToTheTotal(watcher, kLength);
    }
}

TEST(RunControlTest, StopIsHonouredBetweenBlocks) {
    // Stopped after the first and after the third block; and before any.
    for (const auto& operation : kOperations) {
        if (std::string(operation.name) == "obliteration") continue;  // never stops, below
        for (std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(std::string(operation.name) + ", stop after " + std::to_string(stopAfter));
            ScratchDir dir;
            makeFiles(dir);
            Watcher watcher(stopAfter == 0 ? SIZE_MAX : stopAfter);
            if (stopAfter == 0) watcher.stopNow();
            if (std::string(operation.name) == "comparison") {
                const auto lines = CompareFiles(dir / "file", dir / "twin", watcher.control());
                EXPECT_EQ(lines, std::vector<std::u16string>{kStoppedLine});
            } else {
                EXPECT_THROW(operation.run(dir.path(), watcher.control()), RunCancelled);
            }
            // Not one block more once the stop was asked for.
            EXPECT_EQ(watcher.reports.size(), stopAfter);
        }
    }
}

TEST(RunControlTest, ObliterationRunsToItsEndWhateverIsAsked) {
    ScratchDir dir;
    makeFiles(dir);
    Watcher watcher(1);
    watcher.stopNow();
    ObliterateFile(dir / "file", nullptr, watcher.control());
    EXPECT_FALSE(fs::exists(dir / "file"));
    expectRisingToTheTotal(watcher, kLength);
}

TEST(RunControlTest, StoppedRestorationLeavesTheTargetAndNoWorkingFile) {
    // Stopped in the middle, and after the last block (while the new file
    // is flushed, before it replaces the target).
    for (const auto& [targetExists, stopAfter] : {std::pair{true, 2}, {false, 2}, {true, 4}}) {
        SCOPED_TRACE(std::string(targetExists ? "a file at the target" : "no file at the target") +
                     ", stop after " + std::to_string(stopAfter));
        ScratchDir dir;
        makeFiles(dir);
        if (targetExists) spit(dir / "file", "the earlier file");
        else fs::remove(dir / "file");
        const auto before = folderContents(dir.path());
        Watcher watcher(stopAfter);
        EXPECT_THROW(RestoreFile(ResolveRestorePaths(dir / "file.mon"), key(), watcher.control()),
                     RunCancelled);
        // Compared whole; printed, megabytes of bytes would say nothing.
        EXPECT_TRUE(folderContents(dir.path()) == before);
    }
}

TEST(RunControlTest, StoppedComparisonListsTheDifferencesFoundSoFar) {
    ScratchDir dir;
    makeFiles(dir);
    std::string twin = slurp(dir / "twin");
    // One difference in each of the first three blocks; stopped after two.
    for (std::size_t block = 0; block < 3; ++block) twin[block * kBlockSize + 9] ^= 0x5A;
    spit(dir / "twin", twin);
    const auto full = CompareFiles(dir / "file", dir / "twin");
    ASSERT_EQ(full.size(), 4u);  // three differences and the count line

    Watcher watcher(2);
    const auto lines = CompareFiles(dir / "file", dir / "twin", watcher.control());
    EXPECT_EQ(lines, (std::vector<std::u16string>{full[0], full[1], kStoppedLine}));
}

TEST(RunControlTest, StoppedEncodingLeavesTheEarlierPairAndNothingBeside) {
    ScratchDir dir;
    makeFiles(dir);  // the earlier encoded file of the earlier contents
    spit(dir / "file", randomBytes(kLength, 2));
    const auto before = folderContents(dir.path());
    Watcher watcher(2);
    EXPECT_THROW(EncodeFile(dir / "file", kEntries, key(), watcher.control()), RunCancelled);
    // Compared whole; printed, megabytes of bytes would say nothing.
    EXPECT_TRUE(folderContents(dir.path()) == before);
}
