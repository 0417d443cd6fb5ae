// SPDX-License-Identifier: MIT
#include "core/files/restore_target.hpp"

#include "core/disk/file_io.hpp"

#include <cerrno>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace anshou {

namespace {

// Lower-casing must not depend on the user's locale: the C.UTF-8 locale
// knows the lower-case form of every Unicode letter.
locale_t unicodeLocale() {
    // Made on the first call and kept for the rest of the run, so every later call shares one
    // locale object and nothing frees it.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // Where the system has no C.UTF-8, the plain C locale stands in.
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

// Works unit by unit in place, so the result always has as many units as the text.
std::u16string lowerCased(std::u16string_view text) {
    std::u16string lower(text);
    const locale_t locale = unicodeLocale();
    for (char16_t& unit : lower) {
        // Half of a surrogate pair is no letter on its own; it passes through unchanged, so pairs
        // stay whole.
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const wint_t mapped = towlower_l(static_cast<wint_t>(unit), locale);
        // A lower-case form that does not fit one UTF-16 unit is not taken; the letter stays as it
        // was.
        if (mapped <= 0xFFFF) unit = static_cast<char16_t>(mapped);
    }
    return lower;
}

// Lower-casing comes first, so ".MON" is matched too: "Quiz.TXT.MON" gives "quiz.txt". Without
// that ending the path is only lower-cased, still names the question file where case is ignored,
// and is then refused by checkRestore.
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
    // A name that ends in a dot has no extension to keep; the dot stays in the name.
    if (extension == u8".") return {};
    // For "a.TAR.gz" the stem is "a.TAR": ".tar" is matched in any case but kept as spelled,
    // giving ".TAR.gz".
    if (!extension.empty() && lowerCased(stem.extension().u16string()) == u".tar")
        extension = stem.extension().u8string() + extension;
    return extension;
}

// The longest prefix of text of at most bytes bytes that ends between two
// UTF-8 characters.
std::u8string wholeCharactersUpTo(const std::u8string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[end] is the first byte dropped. While it is a continuation byte the cut lies inside a
    // character, so it moves back: "a復" cut at 3 bytes gives "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::size_t nameLimitOf(const std::filesystem::path& folder) {
    // pathconf gives -1 both for an error and for no fixed limit; either way the common limit is
    // used.
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kCommonNameLimit;
}

}  // namespace

std::filesystem::path typeShownOfName(const std::filesystem::path& name) {
    const std::u8string extension = extensionToKeep(name.filename());
    return extension.empty() ? name.filename() : std::filesystem::path(extension);
}

std::filesystem::path RestoreBesideName(const std::filesystem::path& target, unsigned n,
                                        std::size_t nameLimit) {
    const std::u8string name = target.filename().u8string();
    std::u8string extension = extensionToKeep(target.filename());
    const std::u8string mark =
        n <= 1 ? std::u8string(u8" (復元)")
               : u8" (復元 " + std::filesystem::path(std::to_string(n)).u8string() + u8")";
    // Equality is refused too, since at least one byte must be left for the name.
    if (mark.size() >= nameLimit) throw FileError(FileOp::Create, target, ENAMETOOLONG);
    // An "extension" that leaves no room for the name is no extension.
    if (mark.size() + extension.size() >= nameLimit) extension.clear();
    const std::u8string stem = name.substr(0, name.size() - extension.size());
    // The checks above keep this subtraction above zero. With a limit of 255, the 9 bytes of "
    // (復元)" and ".txt", the stem gets 242 bytes.
    const std::u8string renamed =
        wholeCharactersUpTo(stem, nameLimit - mark.size() - extension.size()) + mark + extension;
    return target.parent_path() / std::filesystem::path(renamed);
}

bool somethingStandsAt(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return true;
    if (errno == ENOENT) return false;
    throw FileError(FileOp::Inspect, path, errno);
}

std::filesystem::path FreeRestoreBesideName(const std::filesystem::path& target, const RunControl& control,
                                            const PathTaken& taken) {
    const std::size_t limit = nameLimitOf(parentDirectory(target));
    std::filesystem::path candidate;
    for (unsigned n = 1; n <= kMaxBesideNames; ++n) {
        control.checkStop();
        candidate = RestoreBesideName(target, n, limit);
        // Free only at this moment: CarryOutRestore clears atTarget, so RestoreFile refuses a name
        // taken later.
        if (!taken(candidate)) return candidate;
    }
    throw FileError(FileOp::Create, candidate, EEXIST);
}

}  // namespace anshou
