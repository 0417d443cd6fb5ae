// Runs killed with SIGKILL part way, in a forked child: in the middle of the
// transform, and right before each flush and rename the run makes. Whatever
// point the run reached, the earlier files are whole: the earlier pair (or
// the earlier file at the restore target) byte for byte, or the whole new
// one. The one mixed state is a kill between the encoding's two renames,
// which leaves the new encoded file beside the earlier question file, with
// the new questions in their working file.
//
// This program's own fdatasync, fsync and rename stand in front of the C
// library's, count the calls and kill the process at the one asked for.

#include "answer_key.hpp"
#include "encode_run.hpp"
#include "fault_helpers.hpp"
#include "file_io.hpp"
#include "restore_run.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

int killAtStep = 0;  // 0: never
int stepsTaken = 0;

void step() {
    if (++stepsTaken == killAtStep) ::raise(SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fdatasync(int fd) {
    step();
    static const auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}

extern "C" int fsync(int fd) {
    step();
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    step();
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

namespace {

const std::vector<QuestionEntry> kEntries{{u"new question", u"k"}};
const std::string kKey = "k";

// Where the child is killed: before step n of the run (counted from 1), or,
// with n = 0, right after the transform's first block.
struct KillPoint {
    const char* name;
    int step;
};

// Runs work in a child that dies at the point; false if it did not die there.
bool killedAt(const KillPoint& point, const std::function<void(const RunControl&)>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        stepsTaken = 0;  // counted in this child only
        killAtStep = point.step;
        const RunControl control({}, [](std::uint64_t, std::uint64_t) {
            if (killAtStep == 0) ::raise(SIGKILL);
        });
        try {
            work(control);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The bytes of the one working file left beside output, if any.
std::string leftBeside(const fs::path& folder, const std::string& output) {
    std::string bytes;
    int found = 0;
    for (const auto& name : namesIn(folder))
        if (name.rfind(output + ".writing-", 0) == 0) {
            bytes = readBytes(folder / name);
            ++found;
        }
    return found == 1 ? bytes : "(" + std::to_string(found) + " working files)";
}

}  // namespace

TEST(KilledRuns, AnEncodingKilledAnywhereLeavesAWholePair) {
    // The run's steps: flush of the question file, flush of the encoded file,
    // rename of the encoded file, rename of the question file, folder flush.
    enum class Left { EarlierPair, NewEncodedEarlierQuestions, NewPair };
    const std::pair<KillPoint, Left> points[] = {
        {{"in the transform", 0}, Left::EarlierPair},
        {{"before the question file's flush", 1}, Left::EarlierPair},
        {{"before the encoded file's flush", 2}, Left::EarlierPair},
        {{"before the first rename", 3}, Left::EarlierPair},
        {{"between the two renames", 4}, Left::NewEncodedEarlierQuestions},
        {{"before the folder's flush", 5}, Left::NewPair},
    };
    for (const auto& [point, left] : points) {
        SCOPED_TRACE(point.name);
        TempDir dir;
        const fs::path chosen = dir.file("plan.doc");
        const std::string original = randomBytes(3 * kBlockSize + 11, 6);
        writeBytes(chosen, original);
        writeBytes(dir.file("plan.doc.mon"), "earlier question\r\n");
        writeBytes(dir.file("plan.doc.qu1"), randomBytes(5000, 7));
        const auto before = folderContents(dir.path());
        const AnswerKey key(std::vector<std::uint8_t>(kKey.begin(), kKey.end()));

        ASSERT_TRUE(killedAt(point, [&](const RunControl& c) { EncodeFile(chosen, kEntries, key, c); }));

        const auto after = folderContents(dir.path());
        EXPECT_TRUE(after.at("plan.doc") == original);
        const std::string newEncoded = xorWith(original, kKey);
        switch (left) {
        case Left::EarlierPair:
            EXPECT_EQ(after.at("plan.doc.mon"), before.at("plan.doc.mon"));
            EXPECT_TRUE(after.at("plan.doc.qu1") == before.at("plan.doc.qu1"));
            break;
        case Left::NewEncodedEarlierQuestions:
            EXPECT_EQ(after.at("plan.doc.mon"), before.at("plan.doc.mon"));
            EXPECT_TRUE(after.at("plan.doc.qu1") == newEncoded);
            EXPECT_EQ(leftBeside(dir.path(), "plan.doc.mon"), "new question\r\n");
            break;
        case Left::NewPair:
            EXPECT_EQ(after.at("plan.doc.mon"), "new question\r\n");
            EXPECT_TRUE(after.at("plan.doc.qu1") == newEncoded);
            EXPECT_EQ(after.size(), 3u);
            break;
        }
    }
}

TEST(KilledRuns, ARestorationKilledAnywhereLeavesTheEarlierFileOrTheRestoredOne) {
    // The run's steps: flush of the restored file, its rename, folder flush.
    const std::pair<KillPoint, bool> points[] = {
        {{"in the transform", 0}, false},
        {{"before the flush", 1}, false},
        {{"before the rename", 2}, false},
        {{"before the folder's flush", 3}, true},
    };
    for (const auto& [point, restored] : points) {
        SCOPED_TRACE(point.name);
        TempDir dir;
        const std::string original = randomBytes(3 * kBlockSize + 5, 8);
        writeBytes(dir.file("data.bin.mon"), "q\r\n");
        writeBytes(dir.file("data.bin.qu1"), xorWith(original, kKey));
        writeBytes(dir.file("data.bin"), "the only copy of a newer file");
        const RestorePaths paths = ResolveRestorePaths(dir.file("data.bin.mon"));
        const AnswerKey key(std::vector<std::uint8_t>(kKey.begin(), kKey.end()));

        ASSERT_TRUE(killedAt(point, [&](const RunControl& c) { RestoreFile(paths, key, c); }));

        if (restored)
            EXPECT_TRUE(readBytes(dir.file("data.bin")) == original);
        else
            EXPECT_EQ(readBytes(dir.file("data.bin")), "the only copy of a newer file");
        EXPECT_TRUE(readBytes(dir.file("data.bin.qu1")) == xorWith(original, kKey));
    }
}
