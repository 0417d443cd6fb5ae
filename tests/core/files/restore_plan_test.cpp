// SPDX-License-Identifier: MIT
// The restoration's plan and the carrying out of the user's choice: what
// stands at the target and what may be done with it, the name beside it,
// and the rights the restored file gets.

#include "core/files/restore_plan.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace anshou {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::spit;
namespace fs = std::filesystem;

// Puts a question file and its XORed partner into a scratch folder, lets PlanRestore look at them
// and at what stands at the target, then passes the plan and a choice to CarryOutRestore and
// compares the disk with what is expected. The plan is a snapshot: several tests change the folder
// between the two calls to see which changes are refused and which are worked around. The helper
// that encodes and the fixture that plans share this one-byte key, so a restoration that works
// gives back the plain text a test passed in.
const std::string kKey = "k";

// XOR undoes itself, so the same step encodes here and decodes in the restoration. Just the first
// byte of kKey is used, here and in the fixture's plan(); a longer key would have to be applied in
// both places.
std::string xorWithKey(std::string bytes) {
    for (char& byte : bytes) byte = static_cast<char>(byte ^ kKey[0]);
    return bytes;
}

// ".txt" is plain text; other names tell nothing.
class TextOnly : public FileTypeOracle {
public:
    std::vector<std::string> typesOfName(const fs::path& name) const override {
        if (name.extension() == ".txt") return {"text/plain"};
        return {};
    }
    // Content is never recognised and a type is a kind of itself alone, so what the oracle knows
    // in these tests comes from the file name.
    std::string typeOfContent(std::span<const std::uint8_t>) const override { return {}; }
    bool isKindOf(std::string_view type, std::string_view ancestor) const override {
        return type == ancestor;
    }
};

// lstat reads the entry itself, so a link left at the path shows its own mode and not that of the
// file behind it. The mask 07777 keeps the set-id and sticky bits, so a stray one would fail a
// comparison.
mode_t permissionsOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
    return st.st_mode & 07777;
}

uid_t ownerOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
    return st.st_uid;
}

// The mask can be read only by setting it, so it is set to 022 for a moment and put back at once.
// A file made by another thread in between would get the wrong mode.
mode_t umaskNow() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A set, because directory_iterator promises no order. Comparing the whole set also shows a
// working file that was left behind.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// GoogleTest builds a new fixture for each test, so each test gets a ScratchDir of its own.
class RestorePlanTest : public ::testing::Test {
protected:
    ScratchDir dir;
    TextOnly types;

    // An encoded pair for name whose restored bytes are restored.
    fs::path pairFor(const std::string& name, const std::string& restored = "the restored bytes") {
        // Writes just the pair and returns the target's path without creating anything there; a
        // test that wants an entry at the target plants it afterwards, before it calls plan().
        spit(dir / (name + ".mon"), "q\r\n");
        spit(dir / (name + ".qu1"), xorWithKey(restored));
        return dir / name;
    }
    RestorePlan plan(const std::string& name) {
        return PlanRestore(dir / (name + ".mon"), AnswerKey({static_cast<std::uint8_t>(kKey[0])}), types);
    }
};

TEST_F(RestorePlanTest, NothingAtTheTargetAsksNothingAndWritesThere) {
    const fs::path target = pairFor("notes.txt", "text and more");
    const RestorePlan planned = plan("notes.txt");
    EXPECT_FALSE(planned.refusal);
    EXPECT_EQ(planned.paths.target, target);
    EXPECT_EQ(planned.standing.kind, StandingKind::None);
    EXPECT_FALSE(planned.replaceRefusal);
    // With nothing at the target there is nothing to stand beside, so no second name is worked
    // out.
    EXPECT_TRUE(planned.besideName.empty());
    // XOR keeps the length, so the size is known before anything is written: "text and more" has
    // 13 bytes.
    EXPECT_EQ(planned.restoredSize, 13);
    EXPECT_EQ(planned.shape.verdict, ShapeVerdict::Fits);
    // Planning leaves the folder as it was: the pair and no working file.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"notes.txt.mon", "notes.txt.qu1"}));

    // Replace is also the choice for a free target; it means writing under the target's own name.
    EXPECT_EQ(CarryOutRestore(planned, RestoreChoice::Replace), target);
    EXPECT_EQ(slurp(target), "text and more");
}

TEST_F(RestorePlanTest, RefusalsLookNoFurther) {
    pairFor("a.png");
    // The encoded file is there, so the missing key alone causes this refusal.
    RestorePlan empty = PlanRestore(dir / "a.png.mon", std::nullopt, types);
    EXPECT_EQ(empty.refusal, RestoreRefusal::NoAnswers);
    fs::remove(dir / "a.png.qu1");
    spit(dir / "a.png", "kept");
    const RestorePlan missing = plan("a.png");
    EXPECT_EQ(missing.refusal, RestoreRefusal::NoEncodedFile);
    EXPECT_EQ(missing.standing.kind, StandingKind::None);  // not looked at
    EXPECT_EQ(missing.shape.verdict, ShapeVerdict::NotChecked);
    // Carrying out a refused plan is a caller's mistake, told apart from a disk error by its type:
    // logic_error instead of FileError.
    EXPECT_THROW(CarryOutRestore(missing, RestoreChoice::Replace), std::logic_error);
    EXPECT_EQ(slurp(dir / "a.png"), "kept");
}

// What stands there, as lstat reads it, and what each entry allows.
TEST_F(RestorePlanTest, EachKindOfEntryIsToldApartAndReplacedOnlyWhereItMayBe) {
    // The link case leads here. The content is compared again after the loop, where a write
    // through the link would show.
    spit(dir / "elsewhere", std::string(1536, 'e'));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        StandingKind kind;
        int replaceRefusal;  // 0: may be replaced
    };
    // The pipe may be replaced, but not written into: opening a pipe for writing only would block
    // until a reader came. The loop checks that a regular file stands there afterwards.
    const Case cases[] = {
        {"file", [](const fs::path& t) { spit(t, "a newer copy"); }, StandingKind::File, 0},
        {"link", [&](const fs::path& t) { fs::create_symlink(dir / "elsewhere", t); }, StandingKind::Link, 0},
        {"dangling link", [](const fs::path& t) { fs::create_symlink("nowhere", t); },
         StandingKind::DanglingLink, 0},
        {"folder", [](const fs::path& t) { fs::create_directory(t); }, StandingKind::Folder, EISDIR},
        // Root may write anything; a file without any write bit still says keep it.
        {"read-only file",
         [](const fs::path& t) {
             spit(t, "read-only");
             fs::permissions(t, fs::perms(0444));
         },
         StandingKind::File, EACCES},
        {"named pipe", [](const fs::path& t) { ::mkfifo(t.c_str(), 0644); }, StandingKind::Other, 0},
    };
    // All cases share one folder; the case name in the file name keeps their pairs apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".dat";
        const fs::path target = pairFor(name);
        c.plant(target);
        const RestorePlan planned = plan(name);
        ASSERT_FALSE(planned.refusal);
        EXPECT_EQ(planned.standing.kind, c.kind);
        // An absent refusal is turned into 0 so that one table column covers both outcomes.
        EXPECT_EQ(planned.replaceRefusal ? planned.replaceRefusal->errorCode() : 0, c.replaceRefusal);
        // The mark goes before the extension, "file.dat" becoming "file (復元).dat". The name is
        // offered even where replacing is refused, as for the folder and the read-only file.
        EXPECT_EQ(planned.besideName, dir / (std::string(c.name) + " (復元).dat"));
        EXPECT_TRUE(planned.standing.ownedByUser);
        if (c.replaceRefusal) continue;
        EXPECT_EQ(CarryOutRestore(planned, RestoreChoice::Replace), target);
        // symlink_status does not follow links. With status, a link still standing at the target
        // would pass as the regular file it leads to.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(slurp(target), "the restored bytes");
    }
    // Nothing was written through the link.
    EXPECT_EQ(slurp(dir / "elsewhere"), std::string(1536, 'e'));
}

// For a link the entry holds two sets of facts: own describes the link, and seen() the file it
// leads to. A dangling link has no second set, so linked stays empty.
TEST_F(RestorePlanTest, ALinkShowsWhereItLeadsAndWhatIsThere) {
    spit(dir / "elsewhere", std::string(1536, 'e'));
    fs::permissions(dir / "elsewhere", fs::perms(0640));
    const fs::path target = pairFor("link.dat");
    fs::create_symlink("elsewhere", target);
    const StandingEntry standing = plan("link.dat").standing;
    EXPECT_EQ(standing.kind, StandingKind::Link);
    EXPECT_EQ(standing.linkText, fs::path("elsewhere"));
    // "elsewhere" has 9 letters, while the file of that name holds 1536 bytes.
    EXPECT_EQ(standing.own.size, 9);  // the link's own length: its text
    EXPECT_EQ(standing.own.type, static_cast<mode_t>(S_IFLNK));
    ASSERT_TRUE(standing.linked);
    EXPECT_EQ(standing.seen().size, 1536);
    EXPECT_EQ(standing.seen().permissions, 0640u);
    EXPECT_EQ(standing.seen().owner, ::geteuid());
    EXPECT_EQ(standing.identity, PathEntry::at(target));

    fs::create_symlink("nowhere", dir / "dangling");
    const StandingEntry dangling = standingEntryAt(dir / "dangling");
    EXPECT_EQ(dangling.kind, StandingKind::DanglingLink);
    EXPECT_EQ(dangling.linkText, fs::path("nowhere"));
    EXPECT_FALSE(dangling.linked);
    EXPECT_EQ(standingEntryAt(dir / "missing").kind, StandingKind::None);
}

// The plan remembers more than which entry stood at the target: a rewrite in place counts as a
// change too. It shortens the file from 35 to 26 bytes, so the sizes differ even if both writes
// carry the same time.
TEST_F(RestorePlanTest, ReplaceOnlyWhatTheQuestionShowed) {
    const fs::path target = pairFor("plan.dat");
    spit(target, "the file the user agreed to replace");
    const RestorePlan planned = plan("plan.dat");
    // Written to in place meanwhile: the same entry, other contents.
    spit(target, "changed after the question");
    try {
        CarryOutRestore(planned, RestoreChoice::Replace);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        // The conflict is reported as a failed rename onto an existing name, and the path is the
        // target's, not that of a working file.
        EXPECT_EQ(error.op(), FileOp::Rename);
        EXPECT_EQ(error.errorCode(), EEXIST);
        EXPECT_EQ(error.path(), target);
    }
    EXPECT_EQ(slurp(target), "changed after the question");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"plan.dat", "plan.dat.mon", "plan.dat.qu1"}));
    // A file that appears where nothing stood is not replaced either.
    fs::remove(target);
    // This plan saw an empty place, so whatever stands there later is a conflict, however harmless
    // it looks.
    const RestorePlan nothing = plan("plan.dat");
    spit(target, "appeared meanwhile");
    EXPECT_THROW(CarryOutRestore(nothing, RestoreChoice::Replace), FileError);
    EXPECT_EQ(slurp(target), "appeared meanwhile");
    // Cancel returns no path and does not throw, although the target no longer matches the plan.
    EXPECT_EQ(CarryOutRestore(nothing, RestoreChoice::Cancel), std::nullopt);
}

// The name in the plan is a forecast. The plain mark is taken, so the plan says 2; by the time of
// writing 2 is taken as well, and the file goes to 3. A caller that wants to show where the file
// went has to use the returned path, not besideName.
TEST_F(RestorePlanTest, BesideTakesTheFirstNameStillFreeWhenItWrites) {
    const fs::path target = pairFor("旅行の記録2026.png", "PNG");
    spit(target, "the file that stays");
    spit(dir / "旅行の記録2026 (復元).png", "an earlier restoration");
    const RestorePlan planned = plan("旅行の記録2026.png");
    EXPECT_EQ(planned.besideName, dir / "旅行の記録2026 (復元 2).png");
    spit(dir / "旅行の記録2026 (復元 2).png", "appeared meanwhile");
    EXPECT_EQ(CarryOutRestore(planned, RestoreChoice::Beside), dir / "旅行の記録2026 (復元 3).png");
    EXPECT_EQ(slurp(dir / "旅行の記録2026 (復元 3).png"), "PNG");
    EXPECT_EQ(slurp(target), "the file that stays");
    EXPECT_EQ(slurp(dir / "旅行の記録2026 (復元 2).png"), "appeared meanwhile");
}

// Each あ takes 3 bytes in UTF-8: 82 of them make 246, and ".bin" brings the name to 250. The mark
// " (復元)" adds 9, which would pass a limit of 255. That leaves 255 - 9 - 4 = 242 bytes for the
// stem, and whole characters fill 240 of them, so 80 stay and none is cut in half.
TEST_F(RestorePlanTest, ANameNearTheLimitIsRestoredBesideUnderAShorterName) {
    std::string stem;
    for (int i = 0; i < 82; ++i) stem += "あ";
    const fs::path target = pairFor(stem + ".bin");  // 250 bytes
    spit(target, "kept");
    const RestorePlan planned = plan(stem + ".bin");
    const fs::path beside = dir / (stem.substr(0, 240) + " (復元).bin");
    EXPECT_EQ(planned.besideName, beside);
    EXPECT_FALSE(planned.besideRefusal);
    EXPECT_EQ(CarryOutRestore(planned, RestoreChoice::Beside), beside);
    EXPECT_EQ(slurp(beside), "the restored bytes");
    EXPECT_EQ(slurp(target), "kept");
}

// The pair in a folder this user cannot search: the reason, not "not found"
// (root becomes nobody to be refused).
TEST_F(RestorePlanTest, AFolderThatCannotBeSearchedIsSaidSo) {
    fs::create_directory(dir / "locked");
    spit(dir / "locked" / "a.dat.mon", "q\r\n");
    spit(dir / "locked" / "a.dat.qu1", "x");
    // The scratch folder is opened up so that the child, as another user, gets as far as the
    // locked folder and is refused there.
    fs::permissions(dir.path(), fs::perms(0755));
    // 0600 lacks the search bit, so even asking whether a file inside exists fails with EACCES.
    fs::permissions(dir / "locked", fs::perms(0600));
    const testing::ChildOutcome outcome = testing::fileErrorInChild(testing::becomeOrdinaryUser, [&] {
        PlanRestore(dir / "locked" / "a.dat.mon", AnswerKey({1}), types);
    });
    // Given back before the assertions: ASSERT_TRUE may leave the test early, and the scratch
    // folder still has to be emptied.
    fs::permissions(dir / "locked", fs::perms(0755));
    ASSERT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EACCES);
    EXPECT_EQ(fs::path(outcome.path), dir / "locked" / "a.dat.qu1");
}

// The restored file holds what its encoded file hid: it is never more open
// than the encoded file, nor than the file it is restored beside.
TEST_F(RestorePlanTest, TheRestoredFileIsNoMoreOpenThanWhatItComesFromOrStandsBeside) {
    // With a umask of 022 this is 0644, and the first two cases below then expect 0644 & 0600 =
    // 0600.
    const mode_t usual = 0666 & ~umaskNow();
    struct Case {
        const char* name;
        mode_t encoded;  // the .qu1's permissions
        std::optional<mode_t> standing;
        RestoreChoice choice;
        mode_t expected;
    };
    // Over the user's own file its mode is taken, but read and write bits that the encoded file
    // lacks are dropped: 0664 over 0600 gives 0600. Execute bits come from the standing file
    // alone, since an encoded file has none to give: 0755 over 0600 keeps 0600 and adds 0111,
    // which makes 0711.
    const Case cases[] = {
        {"new file from a private encoded file", 0600, std::nullopt, RestoreChoice::Replace, usual & 0600},
        {"beside a private file", 0644, 0600, RestoreChoice::Beside, usual & 0600},
        {"over the user's own file", 0644, 0640, RestoreChoice::Replace, 0640},
        {"over the user's own file, from a private one", 0600, 0664, RestoreChoice::Replace, 0600},
        {"an executable keeps its execute bits", 0600, 0755, RestoreChoice::Replace, 0711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, since every case uses the name "f".
        ScratchDir folder;
        spit(folder / "f.mon", "q\r\n");
        spit(folder / "f.qu1", xorWithKey("secret"));
        fs::permissions(folder / "f.qu1", fs::perms(c.encoded));
        if (c.standing) {
            spit(folder / "f", "standing");
            // Modes are set after the write, because a newly made file's mode depends on the
            // umask.
            fs::permissions(folder / "f", fs::perms(*c.standing));
        }
        const RestorePlan planned = PlanRestore(folder / "f.mon", AnswerKey({'k'}), types);
        const auto written = CarryOutRestore(planned, c.choice);
        ASSERT_TRUE(written);
        EXPECT_EQ(slurp(*written), "secret");
        EXPECT_EQ(permissionsOf(*written), c.expected);
    }
}

// Root restores into a shared folder where another user planted the target,
// open to all (or a link to such a file): the secret must not become theirs.
TEST_F(RestorePlanTest, AnotherUsersFileIsReplacedByAFileOfTheUsersOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a file of another user";
    const mode_t usual = 0666 & ~umaskNow();
    spit(dir / "planted", "nobody's");
    fs::permissions(dir / "planted", fs::perms(0666));
    ASSERT_EQ(::chown((dir / "planted").c_str(), 65534, 65534), 0);
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link to it" : "the file");
        const std::string name = throughLink ? "linked.txt" : "planted.txt";
        const fs::path target = pairFor(name, "the secret");
        if (throughLink) {
            fs::create_symlink("planted", target);
        } else {
            // The copy belongs to root, who made it, so it has to be handed to user 65534 before
            // it can stand for a planted file.
            fs::copy_file(dir / "planted", target);
            fs::permissions(target, fs::perms(0666));
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        }
        const RestorePlan planned = plan(name);
        // In the second round root made the link itself, yet the answer is still no: ownership is
        // judged by the file the link leads to.
        EXPECT_FALSE(planned.standing.ownedByUser);
        EXPECT_EQ(planned.standing.seen().owner, 65534u);
        EXPECT_EQ(planned.standing.seen().permissions, 0666u);
        // Just not empty, because the name for 65534 differs between systems.
        EXPECT_FALSE(planned.standing.ownerName.empty());
        CarryOutRestore(planned, RestoreChoice::Replace);
        EXPECT_EQ(slurp(target), "the secret");
        EXPECT_EQ(ownerOf(target), 0u);
        // Another user's 0666 is not taken over, unlike the mode of the user's own file; the new
        // file starts from the usual mode.
        EXPECT_EQ(permissionsOf(target), usual);
    }
    // In the link round this file was the one behind the target, so it would hold the secret had
    // the link been followed.
    EXPECT_EQ(slurp(dir / "planted"), "nobody's");
}

}  // namespace
}  // namespace anshou
