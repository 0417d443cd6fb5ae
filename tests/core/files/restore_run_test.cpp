// SPDX-License-Identifier: MIT
// Where a restoration reads and writes, when it refuses to start, and that
// the file at the target survives every failure of the run.

#include "core/disk/file_io.hpp"
#include "tests/support/folder_contents.hpp"
#include "core/files/restore_run.hpp"
#include "core/files/restore_target.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

// Takes a restoration through its steps: ResolveRestorePaths derives the target and the encoded
// file from the question file's name and notes what stands at the target, checkRestore tells
// whether the start is refused, and RestoreFile puts the decoded bytes at the target. The note
// matters until the end, because RestoreFile compares it with what it finds there; tests therefore
// resolve first, change the disk and then restore. After a failure they look at the error, the
// earlier bytes and the folder's names, where a leftover working file would show. Failures that
// need a lower limit or fewer rights run in a forked child.
AnswerKey keyOf(std::string bytes) {
    return AnswerKey(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The key repeats over the bytes: with a key of 7 bytes, byte 7 meets key[0] again. Applying it
// twice gives the input back. The key must not be empty, since its size is the divisor.
std::string xorWith(std::string bytes, const std::string& key) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// stat follows a link, so a caller that cares whether a link still stands at the path has to check
// that separately.
mode_t permissionsOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
    return st.st_mode & 0777;
}

// These two answer for the disk when asked whether the lower-cased path and the given one name the
// same file, so the naming rules can be tested with paths that do not exist.
const SameFileTest kCaseSensitive = [](const fs::path&, const fs::path&) { return false; };
const SameFileTest kIgnoresCase = [](const fs::path&, const fs::path&) { return true; };

// A folder whose whole path is in lower case, so that a lower-cased path
// into it can name a file: in the temp folder when its path is all lower
// case, else in the first shared temp folder that is. Its path is empty when
// there is none.
class LowerCaseFolder {
public:
    // The process id keeps test runs going on side by side out of each other's folder. The
    // error_code overloads turn a base that is missing or cannot be written into a try at the next
    // one instead of an exception.
    LowerCaseFolder() {
        const std::string name = "anshou-case-" + std::to_string(::getpid());
        for (const fs::path& base : {fs::temp_directory_path(), fs::path("/tmp"), fs::path("/var/tmp")}) {
            const fs::path candidate = base / name;
            std::error_code error;
            if (!inLowerCase(candidate)) continue;
            // Clears what an earlier run with the same process id left behind: create_directory
            // returns false for a folder that already exists, and the base would be passed over.
            fs::remove_all(candidate, error);
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
    }
    ~LowerCaseFolder() {
        // The overload without exceptions, because one leaving a destructor would end the whole
        // test program.
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }

private:
    static bool inLowerCase(const fs::path& path) {
        try {
            return lowerCased(path.u16string()) == path.u16string();
        } catch (const std::exception&) {
            return false;  // not UTF-8
        }
    }
    fs::path path_;
};

// Runs body in a child process and returns its exit code.
template <typename Body>
int inChild(Body body) {
    const pid_t child = ::fork();
    // _exit ends the child on the spot. A return or exit() would run the test program's remaining
    // work or its exit handlers a second time and might print buffered output twice. The body's
    // result has to lie between 0 and 255, as just the low 8 bits reach the parent.
    if (child == 0) ::_exit(body());
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal. No exit code can be
    // mistaken for it.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(ResolveRestorePathsTest, KeepsTheCaseWhereTheFileSystemTellsCaseApart) {
    // Just a final ".mon" is dropped, in whatever case, and once: "a.mon.mon" gives "a.mon", and
    // the folder "/x.month" stays. Without that ending the target is the question file itself,
    // which checkRestore refuses later.
    const std::pair<std::string, std::string> cases[] = {
        {"/Data/Report.doc.mon", "/Data/Report.doc"},
        {"/d/A.TXT.MON", "/d/A.TXT"},
        {"/d/x.Mon", "/d/x"},
        {"/x.month/a.txt.mon", "/x.month/a.txt"},
        {"a.mon.mon", "a.mon"},
        {"/d/ファイル.TXT.mOn", "/d/ファイル.TXT"},
        {"/d/questions.txt", "/d/questions.txt"},                      // no ".mon": the question file itself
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
    // Folders are lower-cased along with the file name, and so are full-width and accented
    // letters, not just ASCII.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Data\\Report.doc.mon", "c:\\data\\report.doc"},
        {"/Data/Report.doc.MON", "/data/report.doc"},
        {"/Ｄａｔａ/ÀÉ.mon", "/ｄａｔａ/àé"},
        {"/d/Questions.TXT", "/d/questions.txt"},  // names the question file: refused later
    };
    for (const auto& [question, target] : cases) {
        // Records what the resolver asks. It has to ask exactly once, with the question file as
        // given in second place.
        std::vector<std::pair<fs::path, fs::path>> asked;
        const RestorePaths paths = ResolveRestorePaths(question, [&](const fs::path& a, const fs::path& b) {
            asked.emplace_back(a, b);
            return true;
        });
        EXPECT_EQ(paths.target, target) << question;
        EXPECT_EQ(paths.encoded, target + ".qu1") << question;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].second, question);
    }
}

TEST(ResolveRestorePathsTest, TellsTheCaseRuleFromTheFilesOnDisk) {
    LowerCaseFolder folder;
    if (folder.path().empty()) GTEST_SKIP() << "no temp folder whose whole path is in lower case";
    // The folder's path is all lower case, so the lower-cased path differs from this one in the
    // file name alone and leads into the same folder.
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
    // The same lower-case name as before, but a file of its own. That a file of this name exists
    // is not enough; it has to be the very same file.
    writeBytes(folder.path() / "report.doc.mon", "q\r\n");
    EXPECT_EQ(ResolveRestorePaths(question).target, folder.path() / "Report.DOC");
}

TEST(ResolveRestorePathsTest, NeverTakesTheEncodedFileOfAnotherCase) {
    // Notes.TXT lost its encoded file; notes.txt is another pair beside it.
    TempDir dir;
    writeBytes(dir.file("Notes.TXT.mon"), "q\r\n");
    writeBytes(dir.file("notes.txt.mon"), "q\r\n");
    writeBytes(dir.file("notes.txt.qu1"), "the other pair's bytes");
    // Falling back to notes.txt.qu1 would restore the other pair's bytes under the name Notes.TXT,
    // so the missing encoded file has to stay missing.
    const RestorePaths paths = ResolveRestorePaths(dir.file("Notes.TXT.mon"), kCaseSensitive);
    EXPECT_EQ(paths.target, dir.file("Notes.TXT"));
    EXPECT_EQ(paths.encoded, dir.file("Notes.TXT.qu1"));
    EXPECT_EQ(checkRestore(paths, keyOf("k")), RestoreRefusal::NoEncodedFile);
}

TEST(CheckRestoreTest, RefusesBeforeAnythingIsTouched) {
    TempDir dir;
    writeBytes(dir.file("a.txt.mon"), "q\r\n");
    writeBytes(dir.file("a.txt.qu1"), "enc");
    writeBytes(dir.file("plain.txt"), "q\r\n");
    // Present so that the refusal for plain.txt can come from its target alone and not from a
    // missing encoded file.
    writeBytes(dir.file("plain.txt.qu1"), "enc");
    writeBytes(dir.file("lonely.txt.mon"), "q\r\n");
    writeBytes(dir.file("folder.txt.mon"), "q\r\n");
    // Something does exist under the encoded file's name here, but a folder cannot be read as one,
    // so the answer is the same as for a missing file.
    fs::create_directory(dir.file("folder.txt.qu1"));
    const std::optional<AnswerKey> key = keyOf("k");

    // Each refused case differs from the first in what it tests. gone.txt.mon has neither a
    // question file nor an encoded one, and the answer names the encoded one.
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
    // The two paths differ as text and name one file, as on a disk that ignores case. Comparing
    // the strings would let the restoration replace its own question file.
    fs::create_hard_link(dir.file("Plain2.txt"), dir.file("plain2.txt"));
    // Built by hand with an encoded file that exists, so that nothing but the target can cause the
    // refusal.
    RestorePaths sameFile{dir.file("Plain2.txt"), dir.file("plain2.txt"), dir.file("a.txt.qu1"), {}};
    EXPECT_EQ(checkRestore(sameFile, key), RestoreRefusal::TargetIsQuestionFile);
}

TEST(RestoreFileTest, ReplacesTheTargetWithTheRestoredBytesAcrossBlocks) {
    TempDir dir;
    // Two full blocks and 5 bytes more, with a key of 7 bytes: the place in the key has to run on
    // from block to block, and the short last block must not bring stale bytes with it.
    const std::string original = randomBytes(2 * kBlockSize + 5, 20240601);
    const std::string key = "\x82\xa0\x82\xa8\xce\xdf\xc1";
    writeBytes(dir.file("data.bin.mon"), "q\r\n");
    writeBytes(dir.file("data.bin.qu1"), xorWith(original, key));
    writeBytes(dir.file("data.bin"), "an older, shorter file");
    // A mode that a umask of 022 would not give a new file, so finding it afterwards shows that it
    // was taken from the earlier file.
    fs::permissions(dir.file("data.bin"), fs::perms(0640));
    const RestorePaths paths = ResolveRestorePaths(dir.file("data.bin.mon"));

    RestoreFile(paths, keyOf(key));
    // Compared inside EXPECT_TRUE so that a mismatch does not print whole blocks of binary data.
    EXPECT_TRUE(readBytes(dir.file("data.bin")) == original);
    EXPECT_EQ(permissionsOf(dir.file("data.bin")), 0640u);
    // The encoded file comes through unchanged, which is what lets the second restoration below
    // start from it.
    EXPECT_EQ(readBytes(dir.file("data.bin.qu1")), xorWith(original, key));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"data.bin", "data.bin.mon", "data.bin.qu1"}));

    // Without a file at the target the new one gets the usual permissions.
    fs::remove(dir.file("data.bin"));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The paths still carry the note about the earlier file. Its absence is no conflict, as there
    // is nothing left to overwrite.
    RestoreFile(paths, keyOf(key));
    EXPECT_TRUE(readBytes(dir.file("data.bin")) == original);
    EXPECT_EQ(permissionsOf(dir.file("data.bin")), 0666u & ~mask);
}

// Length 0 is a valid result and not a failed read: the earlier "old" has to be gone, not kept.
TEST(RestoreFileTest, AnEmptyEncodedFileGivesAnEmptyFile) {
    TempDir dir;
    writeBytes(dir.file("e.mon"), "q\r\n");
    writeBytes(dir.file("e.qu1"), "");
    writeBytes(dir.file("e"), "old");
    RestoreFile(ResolveRestorePaths(dir.file("e.mon")), keyOf("k"));
    EXPECT_EQ(readBytes(dir.file("e")), "");
}

TEST(RestoreFileTest, AFailedWriteLeavesTheEarlierFileAndNoTrace) {
    TempDir dir;
    writeBytes(dir.file("big.mon"), "q\r\n");
    // Three blocks have to come to more than 64 KiB, or the limit set in the child would never be
    // met.
    writeBytes(dir.file("big.qu1"), std::string(3 * kBlockSize, 'z'));
    writeBytes(dir.file("big"), "the only copy");
    const RestorePaths paths = ResolveRestorePaths(dir.file("big.mon"));
    // Files of this child may not grow past 64 KiB.
    const int code = inChild([&] {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
        // which is the error under test.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        // Set in the child because a process without privileges cannot raise its hard limit again.
        // The exit codes tell the outcomes apart: 3 for a failed setup, 2 for another error, 1 for
        // no error and 0 for the expected one.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            RestoreFile(paths, keyOf("k"));
        } catch (const FileError& error) {
            // The error names the target although the bytes went elsewhere: "big" is checked to be
            // unchanged below.
            const bool expected =
                error.op() == FileOp::Write && error.path() == dir.file("big") && error.errorCode() == EFBIG;
            return expected ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(dir.file("big")), "the only copy");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"big", "big.mon", "big.qu1"}));
}

TEST(RestoreFileTest, AFolderThatCannotBeWrittenLeavesTheEarlierFile) {
    TempDir dir;
    // Lets the child, once it is an ordinary user, pass through to the locked folder.
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path locked = dir.file("locked");
    fs::create_directory(locked);
    writeBytes(locked / "r.txt.mon", "q\r\n");
    writeBytes(locked / "r.txt.qu1", "encoded");
    writeBytes(locked / "r.txt", "earlier");
    // The file itself may be written; only the folder may not.
    fs::permissions(locked / "r.txt", fs::perms(0666));
    // 0555 allows reading and searching but no new names, so the encoded file opens and making the
    // working file fails.
    fs::permissions(locked, fs::perms(0555));
    const RestorePaths paths = ResolveRestorePaths(locked / "r.txt.mon");
    const int code = inChild([&] {
        // Root may write anywhere; an ordinary user may not write here.
        const uid_t nobody = 65534;
        // The group goes first: after setuid the process is no longer root and may not change its
        // group.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 3;
        try {
            RestoreFile(paths, keyOf("k"));
        } catch (const FileError& error) {
            // Create, not Write: the run stops before a single byte is written. The path is again
            // the target's, the name the user knows.
            const bool expected = error.op() == FileOp::Create && error.path() == locked / "r.txt" &&
                                  error.errorCode() == EACCES;
            return expected ? 0 : 2;
        }
        return 1;
    });
    // Write permission comes back before the checks and before TempDir has to empty the folder.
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
        // The paths are put together by hand, since the point is an encoded file that is gone when
        // the run starts. The open fails before the target is touched.
        RestoreFile({dir.file("v.mon"), dir.file("v"), dir.file("v.qu1"), {}}, keyOf("k"));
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
        RestoreFile({dir.file("f.mon"), dir.file("f"), dir.file("f.qu1"), {}}, keyOf("k"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.file("f"));
        // A folder at the target gets its own code, EISDIR, and not the EEXIST of an entry that
        // changed.
        EXPECT_EQ(error.errorCode(), EISDIR);
    }
    EXPECT_EQ(readBytes(dir.file("f") / "inside"), "kept");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"f", "f.qu1", "v", "v.mon"}));
}

// The window asks before it replaces what it saw at the target; whatever
// takes that entry's place by the time of the rename is never replaced.
TEST(RestoreFileTest, ReplacesOnlyTheEntrySeenAtTheTarget) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& target)> change;  // after the paths were resolved
        bool restored;
    };
    // What counts is which entry stands at the target, not what it holds: an edit in place is
    // still replaced here, whereas CarryOutRestore refuses it. A removed target leaves nothing to
    // lose. A rename or a new link puts another entry under the name, and that one is kept.
    const Case cases[] = {
        {"unchanged", [](const fs::path&) {}, true},
        {"written in place", [](const fs::path& t) { writeBytes(t, "edited meanwhile"); }, true},
        {"removed", [](const fs::path& t) { fs::remove(t); }, true},
        {"replaced by another file",
         [](const fs::path& t) {
             writeBytes(t.string() + ".other", "another file");
             // The rename moves the second file onto the name, so no ".other" is left to upset the
             // list of names checked at the end.
             fs::rename(t.string() + ".other", t);
         },
         false},
        {"replaced by a link",
         [](const fs::path& t) {
             fs::remove(t);
             fs::create_symlink("elsewhere", t);
         },
         false},
    };
    const std::string key = "k";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("t.mon"), "q\r\n");
        writeBytes(dir.file("t.qu1"), xorWith("restored", key));
        writeBytes(dir.file("t"), "seen when asked");
        // The note about the target is taken here, before the change; resolving afterwards would
        // record the new entry and accept it.
        const RestorePaths paths = ResolveRestorePaths(dir.file("t.mon"));
        ASSERT_TRUE(paths.atTarget.exists);
        c.change(dir.file("t"));
        // Read after the change, because it is the newcomer that has to survive. The link leads
        // nowhere and cannot be read, so its type is compared instead of its bytes.
        const auto status = fs::symlink_status(dir.file("t"));
        const std::string before = fs::is_regular_file(status) ? readBytes(dir.file("t")) : "";
        if (c.restored) {
            RestoreFile(paths, keyOf(key));
            EXPECT_EQ(readBytes(dir.file("t")), "restored");
        } else {
            try {
                RestoreFile(paths, keyOf(key));
                ADD_FAILURE() << "no error";
            } catch (const FileError& error) {
                EXPECT_EQ(error.op(), FileOp::Rename);
                EXPECT_EQ(error.path(), dir.file("t"));
                EXPECT_EQ(error.errorCode(), EEXIST);
            }
            EXPECT_EQ(fs::symlink_status(dir.file("t")).type(), status.type());
            if (fs::is_regular_file(status)) {
                EXPECT_EQ(readBytes(dir.file("t")), before);
            }
        }
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"t", "t.mon", "t.qu1"}));
    }

    // Nothing when the paths were resolved, a file by the time of the rename.
    TempDir dir;
    writeBytes(dir.file("n.mon"), "q\r\n");
    writeBytes(dir.file("n.qu1"), "x");
    const RestorePaths paths = ResolveRestorePaths(dir.file("n.mon"));
    ASSERT_FALSE(paths.atTarget.exists);
    // The opposite of the removed case: a free place that has been filled in the meantime is
    // refused.
    writeBytes(dir.file("n"), "appeared meanwhile");
    EXPECT_THROW(RestoreFile(paths, keyOf(key)), FileError);
    EXPECT_EQ(readBytes(dir.file("n")), "appeared meanwhile");
}

TEST(RestoreFileTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
    TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    writeBytes(dir.file("elsewhere") / "kept", "the linked file");
    // Narrower than the usual mode of a new file, so that the mode found on the restored file can
    // be traced to this one.
    fs::permissions(dir.file("elsewhere") / "kept", fs::perms(0600));
    const std::string key = "k";
    for (const char* name : {"linked", "dangling"}) {
        SCOPED_TRACE(name);
        const fs::path target = dir.file(name);
        writeBytes(dir.file(std::string(name) + ".mon"), "q\r\n");
        writeBytes(dir.file(std::string(name) + ".qu1"), xorWith("restored", key));
        const bool linked = std::string(name) == "linked";
        fs::create_symlink(dir.file("elsewhere") / (linked ? "kept" : "not-there"), target);
        RestoreFile(ResolveRestorePaths(dir.file(std::string(name) + ".mon")), keyOf(key));
        // Checked on the entry itself first, since readBytes follows a link and would be content
        // with the right bytes behind it.
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
        EXPECT_EQ(readBytes(target), "restored");
        // The new file takes the mode of the file the link led to.
        if (linked) {
            EXPECT_EQ(permissionsOf(target), 0600u);
        }
    }
    EXPECT_EQ(readBytes(dir.file("elsewhere") / "kept"), "the linked file");
    // "not-there" must be missing: writing through the dangling link would have created it.
    EXPECT_EQ(namesIn(dir.file("elsewhere")), std::set<std::string>{"kept"});
}

// Root may write anything; a target without any write bit is still kept.
TEST(RestoreFileTest, ATargetNobodyMayWriteIsKept) {
    TempDir dir;
    writeBytes(dir.file("r.mon"), "q\r\n");
    writeBytes(dir.file("r.qu1"), "x");
    writeBytes(dir.file("r"), "read-only");
    fs::permissions(dir.file("r"), fs::perms(0444));
    try {
        // A rename asks for rights on the folder and not on the file it replaces, so the mode 0444
        // would stop neither root nor the owner. The refusal therefore has to come from a look at
        // the target's write bits, and it is reported as Write with EACCES.
        RestoreFile(ResolveRestorePaths(dir.file("r.mon")), keyOf("k"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Write);
        EXPECT_EQ(error.errorCode(), EACCES);
    }
    EXPECT_EQ(readBytes(dir.file("r")), "read-only");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"r", "r.mon", "r.qu1"}));
}
