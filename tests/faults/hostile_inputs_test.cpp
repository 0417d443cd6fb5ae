// SPDX-License-Identifier: MIT
// Inputs that have no end or no bounds, given to the cores that read them,
// each in a child process whose memory is capped: a link to /dev/zero, a pipe
// fed without end, a sparse question file of 64 GiB. Each is refused with an
// error that names it, long before memory runs out, and nothing waits for good.

#include "core/cipher/answer_key.hpp"
#include "tests/support/child_process.hpp"
#include "core/files/compare_files.hpp"
#include "core/files/encode_run.hpp"
#include "core/disk/file_io.hpp"
#include "core/files/question_file.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Far less than any of the inputs below would take if read to their end.
constexpr rlim_t kMemoryHeadroom = 256u << 20;

// A named pipe with a writer process that writes for as long as anyone reads.
class EndlessPipe {
public:
    explicit EndlessPipe(const fs::path& path) {
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        writer_ = ::fork();
        if (writer_ < 0) throw std::runtime_error("fork failed");
        if (writer_ == 0) {
            // Waits here for a reader; ends by SIGPIPE once the last one goes.
            const int fd = ::open(path.c_str(), O_WRONLY);
            static const char block[64 * 1024] = {'q'};
            while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
            }
            ::_exit(0);
        }
    }
    ~EndlessPipe() {
        ::kill(writer_, SIGKILL);
        ::waitpid(writer_, nullptr, 0);
    }
    EndlessPipe(const EndlessPipe&) = delete;
    EndlessPipe& operator=(const EndlessPipe&) = delete;

private:
    pid_t writer_ = -1;
};

void makeSparseFile(const fs::path& path, off_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, length), 0);
    ::close(fd);
}

struct Case {
    const char* name;
    const char* input;  // the hostile file, in the scratch folder
    std::function<void(const fs::path& input, const fs::path& folder)> read;
    FileOp op;
    int errorCode;
};

TEST(HostileInputs, AreRefusedBeforeMemoryRunsOut) {
    if (!kAddressSpaceCanBeCapped) GTEST_SKIP() << "no cap on memory under AddressSanitizer";
    const auto question = [](const fs::path& input, const fs::path&) { ReadQuestionFile(input); };
    const auto compare = [](const fs::path& input, const fs::path& folder) {
        CompareFiles(folder / "plain", input);
    };
    const auto encode = [](const fs::path& input, const fs::path&) {
        EncodeFile(input, {{u"q", u"k"}}, *BuildAnswerKey(u"k"));
    };
    const Case cases[] = {
        {"question file linked to /dev/zero", "zeros", question, FileOp::Open, ENOTSUP},
        {"question file fed by a pipe without end", "endless", question, FileOp::Open, ENOTSUP},
        {"sparse question file of 64 GiB", "sparse.mon", question, FileOp::Read, EFBIG},
        {"question file one byte over the limit", "over.mon", question, FileOp::Read, EFBIG},
        {"comparison with a link to /dev/zero", "zeros", compare, FileOp::Open, ENOTSUP},
        {"comparison with a pipe without end", "endless", compare, FileOp::Open, ENOTSUP},
        {"chosen file linked to /dev/zero", "zeros", encode, FileOp::Open, ENOTSUP},
        {"chosen file fed by a pipe without end", "endless", encode, FileOp::Open, ENOTSUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_symlink("/dev/zero", dir.file("zeros"));
        EndlessPipe endless(dir.file("endless"));
        makeSparseFile(dir.file("sparse.mon"), off_t{64} << 30);
        makeSparseFile(dir.file("over.mon"), kMaxQuestionFileBytes + 1);
        writeBytes(dir.file("plain"), "plain bytes");
        const fs::path input = dir.file(c.input);

        const ChildOutcome outcome =
            fileErrorInChild([] { limitMemory(kMemoryHeadroom); }, [&] { c.read(input, dir.path()); });
        EXPECT_TRUE(outcome.threw);
        EXPECT_EQ(outcome.op, c.op);
        EXPECT_EQ(outcome.errorCode, c.errorCode);
        EXPECT_EQ(fs::path(outcome.path), input);
        EXPECT_FALSE(fs::exists(dir.file(std::string(c.input) + ".qu1")));
    }
}

// The limit leaves room for any real question file: one of exactly that size
// is read under the same cap.
TEST(HostileInputs, QuestionFileAtTheLimitIsRead) {
    if (!kAddressSpaceCanBeCapped) GTEST_SKIP() << "no cap on memory under AddressSanitizer";
    TempDir dir;
    std::string bytes(kMaxQuestionFileBytes, 'q');
    bytes[bytes.size() / 2] = '\r';
    writeBytes(dir.file("full.mon"), bytes);
    const ChildOutcome outcome = fileErrorInChild([] { limitMemory(kMemoryHeadroom); },
                                                  [&] {
                                                      if (ReadQuestionFile(dir.file("full.mon")).size() != 2)
                                                          ::_exit(3);
                                                  });
    EXPECT_FALSE(outcome.threw) << outcome.path << ": " << outcome.errorCode;
}

}  // namespace
