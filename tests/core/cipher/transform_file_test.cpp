// SPDX-License-Identifier: MIT
// The file transform: the key cycles over the whole file, across block
// boundaries at any key position, and failures name the file that failed.

#include "tests/support/child_process.hpp"
#include "tests/core/cipher/byte_helpers.hpp"
#include "tests/support/scratch_dir.hpp"
#include "core/cipher/transform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <unistd.h>

namespace anshou {
namespace {

using testing::Bytes;
using testing::noise;
using testing::readAll;
using testing::referenceTransform;
using testing::writeAll;

// A new empty file open for writing, as the working file of a staged write is.
File freshFile(const std::filesystem::path& path) {
    // Lets a test use one destination path for several rounds, each starting from a new file.
    // Removing a path where nothing exists is no error.
    std::filesystem::remove(path);
    return File::open(path, File::Mode::CreateNew);
}

// Opens both files, transforms and closes the destination, so a caller can read the result by path
// straight away. Errors pass through to the caller, which the write limit test relies on.
void transformPath(const std::filesystem::path& from, const std::filesystem::path& to, const AnswerKey& key) {
    File source = File::open(from, File::Mode::Read);
    File destination = freshFile(to);
    TransformFile(source, destination, key);
    destination.close();
}

class TransformFileTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in the order of declaration, and both
    // paths below are made by calling it.
    testing::ScratchDir dir;
    std::filesystem::path source = dir.file("source.bin");
    std::filesystem::path destination = dir.file("source.bin.qu1");
};

TEST_F(TransformFileTest, AnEmptyKeyIsRefusedBeforeAnyByteIsWritten) {
    writeAll(source, noise(100, 1));
    AnswerKey key(Bytes{1});
    // The constructor refuses a key without bytes, so moving the bytes out of a valid key is how
    // the test gets an empty one.
    const AnswerKey taken = std::move(key);
    File in = File::open(source, File::Mode::Read);
    File out = freshFile(destination);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from key is the empty key under test.
    EXPECT_THROW(TransformFile(in, out, key), EmptyKeyError);
    out.close();
    EXPECT_TRUE(readAll(destination).empty());
}

struct SizeCase {
    const char* name;
    std::size_t keySize;
    std::size_t length;
};

TEST_F(TransformFileTest, MatchesByteByByteReference) {
    // Lengths that are no multiple of the key size make a block start in the middle of the key,
    // where a transform that restarts the key for each block would give wrong bytes. The empty
    // source must still give an empty destination.
    const SizeCase cases[] = {
        {"empty source", 7, 0},
        {"one-byte key over several blocks", 1, 3 * kBlockSize + 5},
        {"file shorter than the key", 40, 13},
        {"7-byte key, blocks end mid-key", 7, 3 * kBlockSize + 5},
        {"whole blocks only", 5, 2 * kBlockSize},
        {"key longer than the pattern run", 100003, 2 * kBlockSize + 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Key and input use different seeds; if both held the same bytes, the result would be
        // zeros and hide mistakes.
        const Bytes keyBytes = noise(c.keySize, c.keySize + 100);
        const Bytes input = noise(c.length, c.length);
        writeAll(source, input);

        transformPath(source, destination, AnswerKey(keyBytes));

        const Bytes output = readAll(destination);
        ASSERT_EQ(output.size(), input.size());
        // Compared inside EXPECT_TRUE so that a failure does not print the contents of files
        // several blocks long.
        EXPECT_TRUE(output == referenceTransform(input, keyBytes));
    }
}

TEST_F(TransformFileTest, TwiceWithOneKeyGivesTheSourceBack) {
    const AnswerKey key(noise(7, 9));
    const Bytes input = noise(kBlockSize + 12345, 10);
    writeAll(source, input);
    const auto restored = dir.file("restored.bin");

    transformPath(source, destination, key);
    transformPath(destination, restored, key);

    // Without this check a transform that only copies its input would pass, as two copies also
    // give the source back.
    EXPECT_NE(readAll(destination), input);
    EXPECT_EQ(readAll(restored), input);
}

TEST_F(TransformFileTest, SourceBytesEqualToTheirKeyBytesBecomeZero) {
    const Bytes keyBytes = {0x82, 0xa0, 0x00, 0xff, 0x41};
    Bytes input(kBlockSize + 3);
    // Fills the source with the repeated key, so each byte meets its equal and x ^ x is 0; byte 7,
    // for example, is key byte 2. The key itself holds a zero byte, and the length runs past one
    // block.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = keyBytes[i % keyBytes.size()];
    writeAll(source, input);

    transformPath(source, destination, AnswerKey(keyBytes));

    EXPECT_EQ(readAll(destination), Bytes(input.size(), 0));
}

// Reads count bytes at offset with a seek, to check a huge file in places.
Bytes readAt(const std::filesystem::path& path, std::int64_t offset, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    Bytes bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A read that reaches the end of the file gives a shorter result, which then differs in size
    // from what a caller expects.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

TEST_F(TransformFileTest, FileOfMoreThanTwoGibibytes) {
    // A sparse source: data at the start and the end, a hole between. The
    // destination is written in full (2 GiB through the page cache).
    const std::int64_t length = (std::int64_t{1} << 31) + 7;
    const Bytes keyBytes = noise(7, 11);
    const Bytes head = noise(4096, 12);
    const Bytes tail = noise(4096, 13);
    {
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        // Seeking past the end and writing there leaves a gap that reads as zeros without being
        // written. The enclosing braces close the stream before the transform opens the file.
        out.seekp(length - static_cast<std::int64_t>(tail.size()));
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        ASSERT_TRUE(out);
    }

    transformPath(source, destination, AnswerKey(keyBytes));

    ASSERT_EQ(std::filesystem::file_size(destination), static_cast<std::uintmax_t>(length));
    EXPECT_EQ(readAt(destination, 0, head.size()), referenceTransform(head, keyBytes));
    // The tail starts at 2147479559, which is 1 more than a multiple of 7, so its first byte meets
    // key byte 1. referenceTransform begins at key byte 0, which is why the expected tail is
    // worked out by hand below.
    const std::int64_t tailStart = length - static_cast<std::int64_t>(tail.size());
    Bytes expectedTail(tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        expectedTail[i] = tail[i] ^ keyBytes[static_cast<std::uint64_t>(tailStart + i) % keyBytes.size()];
    EXPECT_EQ(readAt(destination, tailStart, tail.size()), expectedTail);
    // In the hole the source is zero, so the destination shows the key itself.
    const std::int64_t middle = std::int64_t{1} << 30;
    // 2^30 also leaves 1 when divided by 7, so these 64 bytes begin with key byte 1. They lie well
    // inside the length asserted above, so the read is a full one.
    const Bytes hole = readAt(destination, middle, 64);
    for (std::size_t i = 0; i < hole.size(); ++i)
        ASSERT_EQ(hole[i], keyBytes[static_cast<std::uint64_t>(middle + i) % keyBytes.size()]) << i;
}

TEST_F(TransformFileTest, WriteLimitThrowsWriteErrorNamingTheDestination) {
    const Bytes keyBytes = noise(7, 14);
    const Bytes input = noise(4 * kBlockSize, 15);
    writeAll(source, input);
    // One and a half blocks, so the limit falls inside the second block and the failure comes
    // after some output is already written.
    const rlim_t limit = kBlockSize + kBlockSize / 2;

    // A file size limit holds for a whole process, so it is set in a child and the other tests can
    // still write large files. The outcome carries the error's fields back for checking here.
    const testing::ChildOutcome outcome =
        testing::fileErrorInChild([limit] { testing::limitFileSize(limit); },
                                  [&] { transformPath(source, destination, AnswerKey(keyBytes)); });
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.op, FileOp::Write);
    EXPECT_EQ(std::filesystem::path(outcome.path), destination);
    EXPECT_EQ(outcome.errorCode, EFBIG);

    // What got written before the limit is the right transform.
    const Bytes written = readAll(destination);
    // A write that crosses the limit is first cut short at it, and the next one fails with EFBIG,
    // so the file ends exactly at the limit.
    ASSERT_EQ(written.size(), limit);
    EXPECT_TRUE(written == referenceTransform(Bytes(input.begin(), input.begin() + limit), keyBytes));
}

TEST_F(TransformFileTest, FullDiskThrowsWriteErrorNamingTheDestination) {
    writeAll(source, noise(3 * kBlockSize, 16));
    File in = File::open(source, File::Mode::Read);
    // Linux accepts opening this device but answers each write with ENOSPC, which gives a full
    // disk without filling one.
    File full = File::open("/dev/full", File::Mode::ReadWriteCreate);
    try {
        TransformFile(in, full, AnswerKey({1, 2, 3}));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.op(), FileOp::Write);
        EXPECT_EQ(e.path(), "/dev/full");
        EXPECT_EQ(e.errorCode(), ENOSPC);
    }
}

// The size said at opening is no limit: a /proc file says 0.
TEST_F(TransformFileTest, ReadsTheSourceToItsEndWhateverItsSizeSaid) {
    const std::filesystem::path proc = "/proc/self/cmdline";
    // The command line stays the same while the process runs, so this read and the one in the
    // transform see equal bytes.
    const Bytes bytes = readAll(proc);
    ASSERT_FALSE(bytes.empty());
    // Makes sure that the case still tests something: a transform that trusted this size would
    // write nothing.
    ASSERT_EQ(std::filesystem::file_size(proc), 0u);
    const Bytes keyBytes{0x5A, 0x01, 0xFF};
    transformPath(proc, destination, AnswerKey(keyBytes));
    EXPECT_TRUE(readAll(destination) == referenceTransform(bytes, keyBytes));
}

TEST_F(TransformFileTest, ReadFailureThrowsReadErrorNamingTheSource) {
    struct Case {
        const char* name;
        std::filesystem::path path;
        // Each case opens its source in its own mode, so the test cannot use transformPath, which
        // opens for reading.
        File::Mode mode;
        int errorCode;
    };
    const Case cases[] = {
        // A handle made for writing only cannot be read.
        {"write-only handle", dir.file("write-only.bin"), File::Mode::CreateNew, EBADF},
        // This process's memory at address 0 is never mapped.
        {"unreadable content", "/proc/self/mem", File::Mode::Read, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File in = File::open(c.path, c.mode);
        // Made anew for each case, so the size check at the end of the loop cannot see output from
        // the case before.
        File out = freshFile(destination);
        try {
            TransformFile(in, out, AnswerKey({1, 2, 3}));
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.op(), FileOp::Read);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.errorCode(), c.errorCode);
        }
        // The first read already fails, so nothing may have reached the destination.
        EXPECT_EQ(out.size(), 0);
    }
}

}  // namespace
}  // namespace anshou
