// SPDX-License-Identifier: MIT
#pragma once
// Conversions between the windows' texts and the core's paths and UTF-16 text.
//
// A path passes from a text to the file system byte for byte, or not at all.
// A file name that is not valid UTF-8 has no exact UTF-16 form: Qt shows each
// of its stray bytes as U+FFFD, and turning that text back into bytes would
// name another file (or one planted for the purpose). So a text holding
// U+FFFD, a lone surrogate or NUL is refused, even where it might be a real
// name: it cannot be told from one that was mapped.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

namespace anshou {

// Whether text names exactly one path.
bool namesPathExactly(const QString& text);
// The path text names; FileError (Open, EILSEQ) when it does not name one
// exactly.
std::filesystem::path pathFromQString(const QString& text);
// For showing a path to the user only: bytes that are not UTF-8 show as U+FFFD.
QString pathToQString(const std::filesystem::path& path);
// The text of a path that comes from outside the windows (an argument, a
// drop), when that text names the path exactly; nothing otherwise.
std::optional<QString> exactPathText(const std::filesystem::path& path);
// The message for a chosen path that cannot be held exactly.
QString inexactPathText(const QString& text);

inline std::u16string toU16(const QString& text) { return text.toStdU16String(); }
inline QString fromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace anshou
