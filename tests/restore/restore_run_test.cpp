// Where a restoration reads and writes, when it refuses to start, and that
// the file at the target survives every failure of the run.

#include "file_io.hpp"
#include "restore_run.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Takes the key bytes as they stand, without going through answers. A char of \x82 becomes 0x82
// even where char is signed, as the conversion wraps modulo 256.
AnswerKey keyOf(std::string bytes) {
    return AnswerKey(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Each number keeps
// only its low eight bits.
std::string randomBytes(std::size_t length) {
    std::mt19937 generator(20240601);
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(generator());
    return bytes;
}

// Works out the expected encoding apart from the tested code. With a seven-byte key, byte 7 meets
// key[0] again; the key must not be empty, or the remainder would divide by zero. XOR undoes
// itself, so one function serves both directions.
std::string xorWith(std::string bytes, const std::string& key) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

// Lists hidden files and subfolders too, so comparing the whole set exposes a leftover temporary
// file whatever its name.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Drops the file type and the set-id and sticky bits, leaving the nine permission bits that the
// tests compare.
mode_t permissionsOf(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
    return st.st_mode & 0777;
}

// Answers that two spellings never name the same file, so the case is kept whatever file system
// the tests run on.
const SameFileTest kCaseSensitive = [](const fs::path&, const fs::path&) { return false; };
const SameFileTest kIgnoresCase = [](const fs::path&, const fs::path&) { return true; };

// A folder whose whole path is in lower case, so that a lower-cased path
// into it can name a file.
class LowerCaseFolder {
public:
    // The process id keeps test processes running side by side apart. Anything left by an earlier
    // process with the same id is cleared first, so the folder starts empty.
    LowerCaseFolder() : path_(fs::temp_directory_path() / ("anshou-case-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directory(path_);
    }
    ~LowerCaseFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs body in a child process and returns its exit code.
template <typename Body>
int inChild(Body body) {
    // The child works on a copy of the memory, so only its exit code gets back; a gtest failure
    // recorded there would be lost. _exit skips destructors, which would otherwise delete the
    // parent's temporary folder.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    // Exit codes lie between 0 and 255, so -1 can only mean a failed fork or wait, or a child
    // ended by a signal.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(ResolveRestorePathsTest, KeepsTheCaseWhereTheFileSystemTellsCaseApart) {
    // One ending is removed, in any mix of case: a.mon.mon keeps its first .mon, and the folder
    // x.month is left alone. The rest passes through byte for byte, even when it is not valid
    // UTF-8.
    const std::pair<std::string, std::string> cases[] = {
        {"/Data/Report.doc.mon", "/Data/Report.doc"},
        {"/d/A.TXT.MON", "/d/A.TXT"},
        {"/d/x.Mon", "/d/x"},
        {"/x.month/a.txt.mon", "/x.month/a.txt"},
        {"a.mon.mon", "a.mon"},
        {"/d/ファイル.TXT.mOn", "/d/ファイル.TXT"},
        {"/d/questions.txt", "/d/questions.txt"},  // no ".mon": the question file itself
        {std::string("/d/\xff\xfe.MON"), std::string("/d/\xff\xfe")},  // not UTF-8
    };
    for (const auto& [question, target] : cases) {
        const RestorePaths paths = ResolveRestorePaths(question, kCaseSensitive);
        EXPECT_EQ(paths.questionFile, question);
        EXPECT_EQ(paths.target, target) << question;
        EXPECT_EQ(paths.encoded, target + ".qu1") << question;
    }
}

TEST(ResolveRestorePathsTest, LowerCasesTheWholePathWhereTheFileSystemIgnoresCase) {
    // Lower-casing covers the folders as well as the file name, and full-width and accented
    // letters as well as ASCII.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Data\\Report.doc.mon", "c:\\data\\report.doc"},
        {"/Data/Report.doc.MON", "/data/report.doc"},
        {"/Ｄａｔａ/ÀÉ.mon", "/ｄａｔａ/àé"},
        {"/d/Questions.TXT", "/d/questions.txt"},  // names the question file: refused later
    };
    for (const auto& [question, target] : cases) {
        // Keeps the pair of paths that the resolver asks about, so the test can check that it asks
        // once and passes the question file second.
        std::vector<std::pair<fs::path, fs::path>> asked;
        const RestorePaths paths = ResolveRestorePaths(question, [&](const fs::path& a, const fs::path& b) {
            asked.emplace_back(a, b);
            return true;
        });
        EXPECT_EQ(paths.target, target) << question;
        EXPECT_EQ(paths.encoded, target + ".qu1") << question;
        // Fatal on a mismatch, because asked[0] would not exist if the question was never put.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].second, question);
    }
}

TEST(ResolveRestorePathsTest, TellsTheCaseRuleFromTheFilesOnDisk) {
    LowerCaseFolder folder;
    const fs::path question = folder.path() / "Report.DOC.mon";
    writeBytes(question, "q\r\n");
    // Here no lower-case name reaches the question file: the case is kept.
    EXPECT_EQ(ResolveRestorePaths(question).target, folder.path() / "Report.DOC");

    // A second name for the same file, as a file system that ignores case
    // gives every spelling: the lower-cased rule applies.
    fs::create_hard_link(question, folder.path() / "report.doc.mon");
    const RestorePaths paths = ResolveRestorePaths(question);
    EXPECT_EQ(paths.target, folder.path() / "report.doc");
    EXPECT_EQ(paths.encoded, folder.path() / "report.doc.qu1");

    // Another file under the lower-case name is not the question file.
    fs::remove(folder.path() / "report.doc.mon");
    // The content is the same as the question file's on purpose: the two must be told apart as
    // files, not by comparing bytes.
    writeBytes(folder.path() / "report.doc.mon", "q\r\n");
    EXPECT_EQ(ResolveRestorePaths(question).target, folder.path() / "Report.DOC");
}

TEST(ResolveRestorePathsTest, NeverTakesTheEncodedFileOfAnotherCase) {
    // Notes.TXT lost its encoded file; notes.txt is another pair beside it.
    TempDir dir;
    writeBytes(dir.file("Notes.TXT.mon"), "q\r\n");
    writeBytes(dir.file("notes.txt.mon"), "q\r\n");
    writeBytes(dir.file("notes.txt.qu1"), "the other pair's bytes");
    const RestorePaths paths = ResolveRestorePaths(dir.file("Notes.TXT.mon"), kCaseSensitive);
    EXPECT_EQ(paths.target, dir.file("Notes.TXT"));
    EXPECT_EQ(paths.encoded, dir.file("Notes.TXT.qu1"));
    // The missing encoded file must be reported. Falling back to notes.txt.qu1 would restore the
    // other pair's bytes under the name Notes.TXT.
    EXPECT_EQ(checkRestore(paths, keyOf("k")), RestoreRefusal::NoEncodedFile);
}

TEST(CheckRestoreTest, RefusesBeforeAnythingIsTouched) {
    TempDir dir;
    writeBytes(dir.file("a.txt.mon"), "q\r\n");
    writeBytes(dir.file("a.txt.qu1"), "enc");
    writeBytes(dir.file("plain.txt"), "q\r\n");
    writeBytes(dir.file("plain.txt.qu1"), "enc");
    writeBytes(dir.file("lonely.txt.mon"), "q\r\n");
    writeBytes(dir.file("folder.txt.mon"), "q\r\n");
    fs::create_directory(dir.file("folder.txt.qu1"));
    const std::optional<AnswerKey> key = keyOf("k");

    // Each refused row should fail for one reason. "no answers" reuses the complete a.txt pair,
    // and plain.txt has its .qu1 beside it, so the missing key and the shared name are what cause
    // those refusals.
    const std::tuple<const char*, std::string, bool, std::optional<RestoreRefusal>> cases[] = {
        {"ready", "a.txt.mon", true, std::nullopt},
        {"no answers", "a.txt.mon", false, RestoreRefusal::NoAnswers},
        {"question file without .mon", "plain.txt", true, RestoreRefusal::TargetIsQuestionFile},
        {"no encoded file", "lonely.txt.mon", true, RestoreRefusal::NoEncodedFile},
        {"a folder for the encoded file", "folder.txt.mon", true, RestoreRefusal::NoEncodedFile},
        {"a vanished question file", "gone.txt.mon", true, RestoreRefusal::NoEncodedFile},
    };
    for (const auto& [name, question, withKey, refusal] : cases) {
        const RestorePaths paths = ResolveRestorePaths(dir.file(question), kCaseSensitive);
        EXPECT_EQ(checkRestore(paths, withKey ? key : std::nullopt), refusal) << name;
    }
    // Where case is ignored, the lower-cased name of a file without ".mon"
    // is the question file under another spelling.
    writeBytes(dir.file("Plain2.txt"), "q\r\n");
    fs::create_hard_link(dir.file("Plain2.txt"), dir.file("plain2.txt"));
    // Put together by hand with an encoded file that exists, so the refusal can only come from the
    // target being the question file.
    RestorePaths sameFile{dir.file("Plain2.txt"), dir.file("plain2.txt"), dir.file("a.txt.qu1")};
    EXPECT_EQ(checkRestore(sameFile, key), RestoreRefusal::TargetIsQuestionFile);
}

TEST(RestoreFileTest, ReplacesTheTargetWithTheRestoredBytesAcrossBlocks) {
    TempDir dir;
    // Two full blocks and a tail of five bytes. The key position has to carry over from block to
    // block; a key restarted at each block would give wrong bytes unless the block size were a
    // multiple of seven.
    const std::string original = randomBytes(2 * kBlockSize + 5);
    const std::string key = "\x82\xa0\x82\xa8\xce\xdf\xc1";
    writeBytes(dir.file("data.bin.mon"), "q\r\n");
    writeBytes(dir.file("data.bin.qu1"), xorWith(original, key));
    writeBytes(dir.file("data.bin"), "an older, shorter file");
    // Differs from the 0644 a new file gets under umask 022, so permissions that were not carried
    // over would show.
    fs::permissions(dir.file("data.bin"), fs::perms(0640));
    const RestorePaths paths = ResolveRestorePaths(dir.file("data.bin.mon"));

    RestoreFile(paths, keyOf(key));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both large binary strings.
    EXPECT_TRUE(readBytes(dir.file("data.bin")) == original);
    EXPECT_EQ(permissionsOf(dir.file("data.bin")), 0640u);
    EXPECT_EQ(readBytes(dir.file("data.bin.qu1")), xorWith(original, key));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"data.bin", "data.bin.mon", "data.bin.qu1"}));

    // Without a file at the target the new one gets the usual permissions.
    fs::remove(dir.file("data.bin"));
    // The umask can only be read by setting it, so it is changed and put straight back. A mask of
    // 022 makes the expected mode below 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    RestoreFile(paths, keyOf(key));
    EXPECT_TRUE(readBytes(dir.file("data.bin")) == original);
    EXPECT_EQ(permissionsOf(dir.file("data.bin")), 0666u & ~mask);
}

TEST(RestoreFileTest, AnEmptyEncodedFileGivesAnEmptyFile) {
    TempDir dir;
    writeBytes(dir.file("e.mon"), "q\r\n");
    writeBytes(dir.file("e.qu1"), "");
    // Old content makes the difference visible: with no bytes to write, the target must still be
    // replaced rather than left alone.
    writeBytes(dir.file("e"), "old");
    RestoreFile(ResolveRestorePaths(dir.file("e.mon")), keyOf("k"));
    EXPECT_EQ(readBytes(dir.file("e")), "");
}

TEST(RestoreFileTest, AFailedWriteLeavesTheEarlierFileAndNoTrace) {
    TempDir dir;
    writeBytes(dir.file("big.mon"), "q\r\n");
    writeBytes(dir.file("big.qu1"), std::string(3 * kBlockSize, 'z'));
    writeBytes(dir.file("big"), "the only copy");
    const RestorePaths paths = ResolveRestorePaths(dir.file("big.mon"));
    // Files of this child may not grow past 64 KiB.
    const int code = inChild([&] {
        // By default SIGXFSZ would kill the child and inChild would return -1. Ignored, it lets
        // the write fail with EFBIG, which the run can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            RestoreFile(paths, keyOf("k"));
        } catch (const FileError& error) {
            // The error has to name the final target, the path the user knows, not a temporary
            // file.
            const bool expected = error.op() == FileOp::Write && error.path() == dir.file("big") &&
                                  error.errorCode() == EFBIG;
            return expected ? 0 : 2;
        }
        return 1;
    });
    // 0 is the expected error, 1 no error at all, 2 a FileError with other details, and 3 a limit
    // that could not be set.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(dir.file("big")), "the only copy");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"big", "big.mon", "big.qu1"}));
}

TEST(RestoreFileTest, AFolderThatCannotBeWrittenLeavesTheEarlierFile) {
    TempDir dir;
    // Lets the child pass through the outer folder after it has become another user; otherwise it
    // could not reach the locked one.
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path locked = dir.file("locked");
    fs::create_directory(locked);
    writeBytes(locked / "r.txt.mon", "q\r\n");
    writeBytes(locked / "r.txt.qu1", "encoded");
    writeBytes(locked / "r.txt", "earlier");
    // Reading and entering stay allowed, so the encoded file can be opened and the failure comes
    // from creating a file here.
    fs::permissions(locked, fs::perms(0555));
    const RestorePaths paths = ResolveRestorePaths(locked / "r.txt.mon");
    const int code = inChild([&] {
        // Root may write anywhere; an ordinary user may not write here.
        const uid_t nobody = 65534;
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. The drop cannot be undone, hence the child process.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 3;
        try {
            RestoreFile(paths, keyOf("k"));
        } catch (const FileError& error) {
            const bool expected = error.op() == FileOp::Create && error.path() == locked / "r.txt" &&
                                  error.errorCode() == EACCES;
            return expected ? 0 : 2;
        }
        return 1;
    });
    // Writing is allowed again before the checks, since an ordinary user could not delete the
    // files in this folder during cleanup.
    fs::permissions(locked, fs::perms(0755));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(locked / "r.txt"), "earlier");
    EXPECT_EQ(namesIn(locked), (std::set<std::string>{"r.txt", "r.txt.mon", "r.txt.qu1"}));
}

TEST(RestoreFileTest, AVanishedEncodedFileOrAFolderAtTheTargetChangesNothing) {
    TempDir dir;
    writeBytes(dir.file("v.mon"), "q\r\n");
    writeBytes(dir.file("v"), "earlier");
    try {
        // Calls RestoreFile without checkRestore, as when the encoded file disappears between the
        // check and the run.
        RestoreFile({dir.file("v.mon"), dir.file("v"), dir.file("v.qu1")}, keyOf("k"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Open);
        EXPECT_EQ(error.path(), dir.file("v.qu1"));
    }
    EXPECT_EQ(readBytes(dir.file("v")), "earlier");

    writeBytes(dir.file("f.qu1"), "encoded");
    fs::create_directory(dir.file("f"));
    writeBytes(dir.file("f") / "inside", "kept");
    try {
        RestoreFile({dir.file("f.mon"), dir.file("f"), dir.file("f.qu1")}, keyOf("k"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.file("f"));
        EXPECT_EQ(error.errorCode(), EISDIR);
    }
    EXPECT_EQ(readBytes(dir.file("f") / "inside"), "kept");
    // v.qu1 is absent, so the failed open did not create it, and no temporary file remains from
    // either attempt.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"f", "f.qu1", "v", "v.mon"}));
}
