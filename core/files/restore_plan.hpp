// SPDX-License-Identifier: MIT
#pragma once
// A restoration decided before anything is written. PlanRestore looks at
// the disk once and says what the window must ask: whether the restoration
// may start at all, what stands at the target, whether it may be replaced,
// the free name beside it, and whether the restored bytes have the shape the
// target's name promises. CarryOutRestore then does what the user chose.
// The window shows these facts and passes the choice on; it looks at no file
// itself.

#include "core/cipher/answer_key.hpp"
#include "core/disk/file_io.hpp"
#include "core/disk/run_control.hpp"
#include "core/disk/staged_file.hpp"
#include "core/files/restore_run.hpp"
#include "core/files/shape_check.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace anshou {

enum class StandingKind {
    None,          // nothing: the restoration makes the file
    File,          // a regular file
    Link,          // a symbolic link that leads to something
    DanglingLink,  // a symbolic link that leads nowhere (or into a loop)
    Folder,
    Other,  // a device, a named pipe, a socket
};

// One entry's status, as stat or lstat gives it.
struct EntryFacts {
    mode_t type = 0;  // S_IFMT bits
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::uint32_t modifiedNanoseconds = 0;
    uid_t owner = 0;
    mode_t permissions = 0;  // the 07777 bits
    friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

// What stands at a path, read as lstat reads it: a link is the link, and
// what it leads to is told apart.
struct StandingEntry {
    StandingKind kind = StandingKind::None;
    EntryFacts own;                    // the entry itself
    std::filesystem::path linkText;    // a link's target as the link spells it
    std::optional<EntryFacts> linked;  // what a link leads to (Link only)
    PathEntry identity;                // tells a later entry under the name apart
    // The owner of what the user sees there (the file a link leads to): the
    // user name, empty when the system knows none; and whether it is the
    // user who restores.
    std::string ownerName;
    bool ownedByUser = true;

    // What the user sees under the name: the file a link leads to, else the entry.
    const EntryFacts& seen() const { return linked ? *linked : own; }
    friend bool operator==(const StandingEntry&, const StandingEntry&) = default;
};

// The entry at path; kind None when nothing is there. FileError(Inspect,
// path, errno) when the system cannot say (a folder that cannot be
// searched).
StandingEntry standingEntryAt(const std::filesystem::path& path);

// What the shape check says, whatever form it takes.
using ShapeResult = decltype(CheckRestoredShape(
    std::declval<const std::filesystem::path&>(), std::declval<const std::filesystem::path&>(),
    std::declval<const AnswerKey&>(), std::declval<const FileTypeOracle&>()));

struct RestorePlan {
    RestorePaths paths;
    std::optional<AnswerKey> key;
    // Set when the restoration must not start; nothing below is looked at then.
    std::optional<RestoreRefusal> refusal;
    std::int64_t restoredSize = 0;  // the encoded file's length, which the restored file gets
    StandingEntry standing;         // at paths.target
    // Why the entry there may not be replaced (a folder, a file the user may
    // not write, another user's entry in a sticky folder).
    std::optional<FileError> replaceRefusal;
    // The first free name beside the target, when anything stands there, or
    // why none could be found.
    std::filesystem::path besideName;
    std::optional<FileError> besideRefusal;
    ShapeResult shape{};
};

// Looks at the question file's pair with the answers' key: reads the
// encoded file's start (for the shape), the target's entry and the names
// beside it, and writes nothing. Throws FileError when a file it must look
// at cannot be read (the encoded file in a folder that cannot be searched,
// say) and RunCancelled on a stop.
RestorePlan PlanRestore(const std::filesystem::path& questionFile, const std::optional<AnswerKey>& key,
                        const FileTypeOracle& types, const RunControl& control = noRunControl());

enum class RestoreChoice {
    Replace,  // at the target, over the entry shown (or where nothing stood)
    Beside,   // under a free name beside the target, which stays as it is
    Cancel,
};

// Carries out the choice for a plan without a refusal and returns the file
// written (nothing after Cancel). Replace first checks that the entry at the
// target is still the one the plan shows, to its size, time, owner and mode
// (else FileError(Rename, target, EEXIST)), and replaces only that entry.
// Beside picks the free name again, since one may have been taken meanwhile,
// and writes only where nothing stands. Either way the restored file is no
// more open than the encoded file, nor than the file it replaces or is put
// beside (see RestoreFile). Throws FileError or RunCancelled.
std::optional<std::filesystem::path> CarryOutRestore(const RestorePlan& plan, RestoreChoice choice,
                                                     const RunControl& control = noRunControl());

}  // namespace anshou
