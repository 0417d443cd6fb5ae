// SPDX-License-Identifier: MIT
#pragma once
// Where a restoration writes: the question file's path, lower-cased, without
// its final ".mon". The encoded file is that path followed by ".qu1".

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace anshou {

std::u16string RestoreTargetPath(std::u16string_view questionFilePath);

// Every UTF-16 unit that has a lower-case form, lower-cased.
std::u16string lowerCased(std::u16string_view text);

// The name of a restoration beside target instead of over it: the n-th
// (from 1) of "name (復元).ext", "name (復元 2).ext", ... The extension stays,
// ".tar" before a compression's extension included, so the type stays.
std::filesystem::path RestoreBesideName(const std::filesystem::path& target, unsigned n);

// Whether anything (a link too, even a broken one) stands at a path.
using PathTaken = std::function<bool(const std::filesystem::path&)>;
bool somethingStandsAt(const std::filesystem::path& path);

// The first of those names that nothing stands at yet.
std::filesystem::path FreeRestoreBesideName(const std::filesystem::path& target,
                                            const PathTaken& taken = somethingStandsAt);

}  // namespace anshou
