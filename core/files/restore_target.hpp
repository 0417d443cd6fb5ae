// SPDX-License-Identifier: MIT
#pragma once
// Where a restoration writes: the question file's path, lower-cased, without
// its final ".mon". The encoded file is that path followed by ".qu1". When
// the user keeps what stands there, the restoration goes under a free name
// beside it instead.

#include "core/disk/run_control.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace anshou {

std::u16string RestoreTargetPath(std::u16string_view questionFilePath);

// Every UTF-16 unit that has a lower-case form, lower-cased.
std::u16string lowerCased(std::u16string_view text);

// What a name's type is shown as: its final extension, with ".tar" before a
// compression's extension (".tar.gz"), or the whole name when it has none.
std::filesystem::path typeShownOfName(const std::filesystem::path& name);

// The longest name, in bytes, that most file systems take; the folder's own
// limit is asked where the name is looked up.
inline constexpr std::size_t kCommonNameLimit = 255;

// The name of a restoration beside target instead of over it: the n-th
// (from 1) of "name (復元).ext", "name (復元 2).ext", ... The extension stays,
// ".tar" before a compression's extension included, so the type stays. A
// name longer than nameLimit bytes loses characters (whole UTF-8 ones) at
// the end of "name", before " (復元)"; where even the extension leaves no
// room, the whole name is shortened instead. FileError(Create, target,
// ENAMETOOLONG) when not even " (復元 n)" fits.
std::filesystem::path RestoreBesideName(const std::filesystem::path& target, unsigned n,
                                        std::size_t nameLimit = kCommonNameLimit);

// Whether anything (a link too, even a broken one) stands at a path. Only a
// real entry counts: a lookup that fails for any reason but "not there"
// (a folder that cannot be searched, a name too long, a device that fails)
// is FileError(Inspect, path, errno), since it tells nothing of the name.
using PathTaken = std::function<bool(const std::filesystem::path&)>;
bool somethingStandsAt(const std::filesystem::path& path);

// How many of those names the search tries before it gives up.
inline constexpr unsigned kMaxBesideNames = 1000;

// The first of those names that nothing stands at yet, shortened to the
// limit of target's folder. Throws what taken throws, RunCancelled once a
// stop is asked for (looked at before every name), and FileError(Create,
// the last name tried, EEXIST) when the first kMaxBesideNames are all taken.
std::filesystem::path FreeRestoreBesideName(const std::filesystem::path& target,
                                            const RunControl& control = noRunControl(),
                                            const PathTaken& taken = somethingStandsAt);

}  // namespace anshou
