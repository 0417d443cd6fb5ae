#pragma once
// Conversions between the windows' texts and the core's paths and UTF-16 text.

#include <QString>
#include <filesystem>
#include <string>

namespace anshou {

std::filesystem::path pathFromQString(const QString& text);
QString pathToQString(const std::filesystem::path& path);

inline std::u16string toU16(const QString& text) { return text.toStdU16String(); }
inline QString fromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace anshou
