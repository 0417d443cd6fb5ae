// SPDX-License-Identifier: MIT
#include "core/files/restore_target.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace anshou {

namespace {

// Lower-casing must not depend on the user's locale: the C.UTF-8 locale
// knows the lower-case form of every Unicode letter.
locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

std::u16string lowerCased(std::u16string_view text) {
    std::u16string lower(text);
    const locale_t locale = unicodeLocale();
    for (char16_t& unit : lower) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const wint_t mapped = towlower_l(static_cast<wint_t>(unit), locale);
        if (mapped <= 0xFFFF) unit = static_cast<char16_t>(mapped);
    }
    return lower;
}

std::u16string RestoreTargetPath(std::u16string_view questionFilePath) {
    std::u16string target = lowerCased(questionFilePath);
    if (target.size() >= 4 && target.compare(target.size() - 4, 4, u".mon") == 0)
        target.resize(target.size() - 4);
    return target;
}

namespace {

// The final extension, and ".tar" before it when there is one: a compressed
// tar keeps ".tar.gz".
std::u8string extensionToKeep(const std::filesystem::path& name) {
    std::filesystem::path stem = name.stem();
    std::u8string extension = name.extension().u8string();
    if (!extension.empty() && lowerCased(stem.extension().u16string()) == u".tar")
        extension = stem.extension().u8string() + extension;
    return extension;
}

}  // namespace

std::filesystem::path RestoreBesideName(const std::filesystem::path& target, unsigned n) {
    const std::u8string name = target.filename().u8string();
    const std::u8string extension = extensionToKeep(target.filename());
    std::u8string renamed = name.substr(0, name.size() - extension.size());
    renamed += n <= 1 ? std::u8string(u8" (復元)")
                      : u8" (復元 " + std::filesystem::path(std::to_string(n)).u8string() + u8")";
    renamed += extension;
    return target.parent_path() / std::filesystem::path(renamed);
}

bool somethingStandsAt(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // A folder we cannot look into might hold the name: count it as taken.
    if (error && error != std::errc::no_such_file_or_directory) return true;
    return status.type() != std::filesystem::file_type::not_found;
}

std::filesystem::path FreeRestoreBesideName(const std::filesystem::path& target, const PathTaken& taken) {
    for (unsigned n = 1;; ++n) {
        std::filesystem::path candidate = RestoreBesideName(target, n);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace anshou
