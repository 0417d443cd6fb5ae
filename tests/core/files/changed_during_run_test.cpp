// SPDX-License-Identifier: MIT
// A file that changes while a run reads it: truncated, grown, or rewritten
// in place with its length kept. The change is made from the run's own
// progress report, after its first block, so it always falls inside the
// run. The encoding keeps the earlier pair, the restoration the earlier
// file at the target, and the comparison keeps its lines so far and says
// which file changed.

#include "core/cipher/answer_key.hpp"
#include "core/files/compare_files.hpp"
#include "core/files/encode_run.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "core/disk/file_io.hpp"
#include "core/files/restore_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

const std::size_t kLength = 3 * kBlockSize + 7;

struct Change {
    const char* name;
    void (*apply)(const fs::path&);
};

const Change kChanges[] = {
    {"truncated", [](const fs::path& path) { fs::resize_file(path, 1000); }},
    {"grown", [](const fs::path& path) { fs::resize_file(path, kLength + 4096); }},
    {"rewritten in place",
     [](const fs::path& path) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "changed", 7, 10), 7);
         // The same length, and a modification time set back as it was:
         // only the change time tells.
         struct stat st {};
         ::fstat(fd, &st);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ::futimens(fd, times);
         ::close(fd);
     }},
};

// A run control that applies the change once, at the first report.
RunControl changing(const fs::path& path, const Change& change, bool& done) {
    return RunControl({}, [&path, &change, &done](std::uint64_t, std::uint64_t) {
        if (!done) change.apply(path);
        done = true;
    });
}

AnswerKey keyK() { return AnswerKey(std::vector<std::uint8_t>{'k'}); }

}  // namespace

TEST(ChangedDuringTheRun, AnEncodingKeepsTheEarlierPair) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        const fs::path chosen = dir.file("plan.doc");
        writeBytes(chosen, randomBytes(kLength, 1));
        writeBytes(dir.file("plan.doc.mon"), "earlier\r\n");
        writeBytes(dir.file("plan.doc.qu1"), "earlier encoded");
        bool done = false;
        try {
            EncodeFile(chosen, {{u"q", u"k"}}, keyK(), changing(chosen, change, done));
            ADD_FAILURE() << "a changed file was encoded";
        } catch (const FileError& error) {
            EXPECT_EQ(error.op(), FileOp::Changed);
            EXPECT_EQ(error.path(), chosen);
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(readBytes(dir.file("plan.doc.mon")), "earlier\r\n");
        EXPECT_EQ(readBytes(dir.file("plan.doc.qu1")), "earlier encoded");
        EXPECT_EQ(namesIn(dir.path()).size(), 3u);
    }
}

TEST(ChangedDuringTheRun, ARestorationKeepsTheEarlierFile) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        writeBytes(dir.file("data.bin.mon"), "q\r\n");
        writeBytes(dir.file("data.bin.qu1"), randomBytes(kLength, 2));
        writeBytes(dir.file("data.bin"), "earlier file");
        bool done = false;
        try {
            RestoreFile(ResolveRestorePaths(dir.file("data.bin.mon")), keyK(),
                        changing(dir.file("data.bin.qu1"), change, done));
            ADD_FAILURE() << "a changed encoded file was restored";
        } catch (const FileError& error) {
            EXPECT_EQ(error.op(), FileOp::Changed);
            EXPECT_EQ(error.path(), dir.file("data.bin.qu1"));
        }
        EXPECT_EQ(readBytes(dir.file("data.bin")), "earlier file");
        EXPECT_EQ(namesIn(dir.path()).size(), 3u);
    }
}

TEST(ChangedDuringTheRun, AComparisonKeepsItsLinesAndSaysWhichFileChanged) {
    for (const Change& change : kChanges) {
        for (const int side : {1, 2}) {
            SCOPED_TRACE(std::string(change.name) + ", file " + std::to_string(side));
            TempDir dir;
            std::string bytes = randomBytes(kLength, 3);
            writeBytes(dir.file("one"), bytes);
            bytes[5] = static_cast<char>(bytes[5] ^ 1);
            writeBytes(dir.file("two"), bytes);
            bool done = false;
            const fs::path changed = dir.file(side == 1 ? "one" : "two");
            const auto lines =
                CompareFiles(dir.file("one"), dir.file("two"), changing(changed, change, done));
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines.front().substr(0, 9), u"Id 000006");
            EXPECT_EQ(lines.back(), side == 1 ? kFirstChangedLine : kSecondChangedLine);
        }
    }
}
