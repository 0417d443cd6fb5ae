// SPDX-License-Identifier: MIT
#pragma once
// Every output of the tool is written the same way: to a new working file
// beside it, flushed to the disk, and only then renamed over the output, with
// the folder flushed after. A failure or a crash before the rename leaves the
// earlier file at the output byte for byte.
//
// The folder is opened once and every step goes through that descriptor, so
// a folder moved or renamed during the run still gets its file. Where the
// file system offers it and the file can later be linked (through /proc, or
// by its descriptor where the system allows that), the working file has no
// name at all until its bytes are whole (O_TMPFILE), so a crash before then
// leaves nothing behind; elsewhere it is a named working file.
//
// Rules for the output path, checked before anything is created and again
// right before the rename:
// - Nothing is ever written through a link. A link at the output is an entry
//   like any other and is replaced by the new regular file.
// - A folder at the output (or a link to one) is never replaced: EISDIR.
// - An existing file (or the file a link there leads to) that the user may
//   not write is never replaced: EACCES. For root, whom the system lets write
//   anything, "may not write" means a file with no write bit at all.
// - In a folder with the sticky bit, an entry that the user neither owns nor
//   holds the folder of cannot be renamed over: EPERM, before anything is
//   written.
// What the new file takes from the one it replaces (also when that file was
// reached through a link): its permission bits, its access ACL, its user.*
// extended attributes and, when root runs the tool, its owner and group. A
// new file gets what any program's new file gets there (the umask, or the
// folder's default ACL). A file system that refuses one of these goes
// without it. NewFileRights (below) may narrow both. A named working file
// stays owner-only (0600) until it is in place; an unnamed one, which nobody
// can open, takes all this before it is linked.
// Errors name the output, the file the user knows of, never the working file.

#include "core/disk/file_io.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace anshou {

// The entry at a path as it stands (a link itself, not what it leads to).
// An inode number freed by a delete is soon given to a new file, so the
// kind of entry and its birth time (where the file system keeps one) take
// part in telling two entries apart.
struct PathEntry {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;  // S_IFMT bits
    std::int64_t bornSeconds = 0;
    std::uint32_t bornNanoseconds = 0;

    // Nothing, when lstat finds nothing or cannot look (the later checks then
    // report why).
    static PathEntry at(const std::filesystem::path& path);
    friend bool operator==(const PathEntry&, const PathEntry&) = default;
};

// Throws the FileError of the rules above when the output may not be
// replaced; touches nothing.
void checkReplaceable(const std::filesystem::path& output);

// What a new file may take from the one it replaces, and how open it may
// be, where the rules above are not enough: a restored file holds what its
// encoded file hid.
struct NewFileRights {
    // The replaced file's owner, permission bits, ACL and attributes go over
    // only when it belongs to the user who runs the tool; a file of someone
    // else's is replaced by a new file of the user's, with what a new file
    // gets there.
    bool carryOnlyFromOwnFile = false;
    // Group and others get no read or write permission that this lacks
    // (their bits and, through its mask, an ACL's named entries).
    mode_t openAtMost = 0777;
};

// An open folder that the steps of a staged write go through.
class StagedFolder;

// How an unnamed working file is given its name (None: it cannot be here).
enum class LinkWay : unsigned char { None, ThroughProc, ByDescriptor };

// What a pair put in place left beside it.
struct PairOutcome {
    // The earlier file of the first output, kept aside during the switch,
    // when it could not be removed afterwards; empty when it was.
    std::filesystem::path earlierLeftBeside;
};

class StagedFile {
public:
    // What the rename may replace at the output.
    enum class Replace {
        Anything,    // whatever stands there once the rules allow it
        OnlyAgreed,  // only the entry given (or nothing, if it is gone)
    };

    // Checks the output and creates the working file beside it, open for
    // writing.
    static StagedFile create(const std::filesystem::path& output);
    // As create, but the output must still hold the agreed entry (or nothing)
    // when the new file is put in place; else FileError(Rename, EEXIST) and
    // nothing is replaced. An agreed PathEntry{} means "only if nothing is
    // there", which the link of an unnamed working file makes atomic.
    static StagedFile createReplacing(const std::filesystem::path& output, const PathEntry& agreed,
                                      const NewFileRights& rights = {});
    // A second output in the folder of sibling, through the same descriptor.
    static StagedFile createBeside(const StagedFile& sibling, const std::filesystem::path& output);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the working file unless it was put in place.
    ~StagedFile();

    // The working file; its errors name the output.
    File& file() noexcept { return file_; }
    const std::filesystem::path& output() const noexcept { return output_; }
    // The working file's name, or empty while it has none (O_TMPFILE).
    std::filesystem::path workingPath() const;

    // Flushes the new bytes to the disk. A named working file stays open
    // and owner-only (fdatasync); an unnamed one first takes its final mode,
    // ACL and attributes, and one fsync flushes all.
    void finish();
    // Checks the output again (the rules, and the agreed entry).
    void checkStillReplaceable() const;
    // Renames the finished working file over the output, then gives a named
    // one its final mode, ACL, attributes and owner through the open
    // descriptor and flushes them. The folder is not flushed here, so that several files
    // can share one flush (flushFolder).
    void putInPlace();
    // Makes the renames in the folder durable; a failure is
    // FileError(InPlaceUnconfirmed, output).
    void flushFolder() const;

    // Removes the working file now, if there is one; returns its path when
    // it could not be removed, so that the user can be told.
    std::optional<std::filesystem::path> discard() noexcept;

private:
    friend PairOutcome commitPair(StagedFile& first, StagedFile& last);
    StagedFile(std::shared_ptr<const StagedFolder> folder, std::filesystem::path output, Replace replace,
               PathEntry agreed);
    static StagedFile make(const std::shared_ptr<const StagedFolder>& folder,
                           const std::filesystem::path& output, Replace replace, const PathEntry& agreed,
                           const NewFileRights& rights = {});
    void giveName();                   // links an unnamed working file under a working name
    void rename();                     // the working name over the output
    void applyGuards(FileOp failure);  // final owner, mode, ACL and attributes
    void settle();                     // those (unless done), fsync, close

    std::shared_ptr<const StagedFolder> folder_;
    std::filesystem::path output_;
    std::string name_;      // the output's name inside the folder
    std::string working_;   // the working file's name; empty while unnamed or once in place
    bool unnamed_ = false;  // made with O_TMPFILE and not yet linked
    LinkWay linkWay_ = LinkWay::None;
    bool settled_ = false;  // final mode and attributes given, and flushed
    bool inPlace_ = false;
    bool kept_ = false;  // left under its working name on purpose: never discarded
    PathEntry made_;     // the working file this run created
    File file_;
    Replace replace_;
    PathEntry agreed_;
    struct Guards;  // what the new file takes over once in place
    std::shared_ptr<const Guards> guards_;
};

// The one-file case: finish, put in place, flush the folder.
void commit(StagedFile& staged);

// Two outputs of one folder replaced together: after a failure that the run
// sees, both outputs hold their earlier files (or nothing, where there was
// none); after success, both hold the new ones. Both new files are named
// (output + ".writing-" + a tag) before either output changes; first goes in
// place first; until last follows, the earlier file of first stays under
// the name first.output() + ".earlier-" + a tag, so that after a crash at
// any point both pairs are whole on the disk under names
// interruptedWritesBeside finds. The folder is flushed before first goes in
// place and again before last does. Both must have been finished.
//
// Should last fail and first's earlier file not go back either, nothing is
// removed: the error's splitPair() says which file is where, and the new
// last file stays under its working name.
PairOutcome commitPair(StagedFile& first, StagedFile& last);

// Runs work; on a FileError removes the staged files' working files now and
// adds to the error those that could not be removed, then rethrows.
void discardOnFailure(std::initializer_list<StagedFile*> staged, const std::function<void()>& work);

// The name parts that mark files of an interrupted staged write beside an
// output: a working file, and an earlier file kept by commitPair.
inline constexpr char kWorkingInfix[] = ".writing-";
inline constexpr char kEarlierInfix[] = ".earlier-";

// The files beside output left by a staged write that never ended: names
// that begin with output's name followed by a working or earlier infix.
std::vector<std::filesystem::path> interruptedWritesBeside(const std::filesystem::path& output);
// Whether file is named as a working file of output.
bool isWorkingFileOf(const std::filesystem::path& file, const std::filesystem::path& output);

}  // namespace anshou
