// SPDX-License-Identifier: MIT
#pragma once
// Rebuilding a file from its encoded file with the key of the typed answers.
//
// The question file's path names the target (the path without its final
// ".mon") and the encoded file (the target followed by ".qu1"). Where the
// file system ignores case the target is the lower-cased path, as on the
// systems the question files come from; where it tells case apart the
// target keeps the question file's case, since a lower-cased path would name
// another file or folder there.

#include "core/cipher/answer_key.hpp"
#include "core/disk/run_control.hpp"
#include "core/disk/staged_file.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace anshou {

struct RestorePaths {
    std::filesystem::path questionFile;
    std::filesystem::path target;   // the file the restoration writes
    std::filesystem::path encoded;  // the file it reads
    // What stood at the target when the paths were resolved: the only entry
    // the restoration may replace (the window asks before it does).
    PathEntry atTarget;
};

// Whether two paths name one and the same file (same device and inode).
using SameFileTest = std::function<bool(const std::filesystem::path&, const std::filesystem::path&)>;
bool sameFileOnDisk(const std::filesystem::path& a, const std::filesystem::path& b);

// The file system is taken to ignore case when the lower-cased question-file
// path differs from it and still names the question file (sameFile). Then
// the lower-cased rule applies; otherwise the case is kept, the final ".mon"
// is matched in any case, and the encoded file is exactly target + ".qu1".
RestorePaths ResolveRestorePaths(const std::filesystem::path& questionFile,
                                 const SameFileTest& sameFile = sameFileOnDisk);

// Why a restoration must not start. Each is decided before any file is
// touched.
enum class RestoreRefusal {
    NoAnswers,             // every answer is empty: no key
    TargetIsQuestionFile,  // the question file's name does not end in ".mon"
    NoEncodedFile,         // no file at the encoded file's path
};

std::optional<RestoreRefusal> checkRestore(const RestorePaths& paths, const std::optional<AnswerKey>& key);

// The files that an encoding which never ended left beside the question
// file and its encoded file (see commitPair): its working files and the
// earlier encoded file it kept aside. With any of them there, the pair under
// the two names may not belong together; sorted by name.
std::vector<std::filesystem::path> interruptedEncodingFiles(const RestorePaths& paths);

// Writes the restored bytes to a new file beside the target, flushes it and
// renames it over the target, so a failure at any point (a read error, a
// full disk, a cancel) leaves whatever was at the target as it was (see
// StagedFile for links, permissions and the new file's mode). Only
// paths.atTarget is replaced: when another entry stands at the target by
// then (or one appeared where there was none), nothing is replaced and
// FileError(Rename, target, EEXIST) is thrown. An encoded file whose length,
// modification or change time differs at the end from the start is
// FileError(Changed, encoded). Errors name the target, the file the user
// knows of, and list in leftBehind() any working file that could not be
// removed. Throws FileError or RunCancelled.
//
// The restored file holds what the encoded file hid, so it is never more
// open than the encoded file: group and others get no read or write bit
// that the encoded file's mode (and openAtMost) lacks. A replaced file's
// owner, mode and ACL go over only when it is the user's own; over another
// user's file the restored one is the user's, as a new file would be.
void RestoreFile(const RestorePaths& paths, const AnswerKey& key, const RunControl& control = noRunControl(),
                 mode_t openAtMost = 0777);

}  // namespace anshou
