// SPDX-License-Identifier: MIT
#include "core/files/shape_check.hpp"

#include "core/files/restored_preview.hpp"
#include "core/shapes/known_formats.hpp"
#include "core/shapes/other_databases.hpp"
#include "core/shapes/sqlite.hpp"
#include "core/shapes/text.hpp"
#include "core/shapes/text_formats.hpp"
#include "core/shapes/uniform_bytes.hpp"

#include <algorithm>
#include <array>

namespace anshou {

namespace {

using shapes::Fit;
using shapes::Format;

constexpr std::string_view kUnknownBytesType = "application/octet-stream";

// Kinds of text whose real files carry bytes of any kind: PostScript with
// binary images, mailboxes and mails in several character sets, patches of
// files in any encoding.
constexpr std::array<std::string_view, 4> kTextKindsOfAnyBytes = {
    "application/postscript", "application/mbox", "message/rfc822", "text/x-patch"};

bool isTextFormat(const Format& format) {
    return std::ranges::find(format.mimeTypes, shapes::kPlainTextType) != format.mimeTypes.end();
}

// The format that judges files of type: the one that names it, else the
// one that names a type it is built on (an office document is a zip).
const Format* formatOfType(std::string_view type, const FileTypeOracle& types,
                           std::span<const Format* const> formats) {
    for (const Format* format : formats)
        if (std::ranges::find(format->mimeTypes, type) != format->mimeTypes.end()) return format;
    for (const std::string_view anyBytes : kTextKindsOfAnyBytes)
        if (types.isKindOf(type, anyBytes)) return nullptr;
    // A kind of text is text, whatever else it is built on (a script is
    // also an executable, yet never an ELF file).
    if (types.isKindOf(type, shapes::kPlainTextType)) {
        const auto text = std::ranges::find_if(formats, [](const Format* f) { return isTextFormat(*f); });
        return text == formats.end() ? nullptr : *text;
    }
    for (const Format* format : formats)
        for (const std::string_view own : format->mimeTypes)
            if (types.isKindOf(type, own)) return format;
    return nullptr;
}

// Types the database gives bytes that show only the container that many
// kinds share, not which of them it holds.
constexpr std::array<std::string_view, 1> kBareContainerTypes = {"application/x-riff"};

// A name without an extension, or with one that only says "bytes"
// (.bin), tells nothing: such files hold anything.
std::vector<std::string> typesOfTarget(const std::filesystem::path& target, const FileTypeOracle& types) {
    const std::filesystem::path name = target.filename();
    if (!name.has_extension()) return {};
    std::vector<std::string> found = types.typesOfName(name);
    std::erase(found, std::string(kUnknownBytesType));
    return found;
}

// Names that files of a validated kind commonly carry but that the shared
// database lists for no type. Such a name is judged as that kind when the
// decoded start still holds enough of the kind's fixed bytes in place: a
// wrong key changes some of them, while another kind's file of the same
// name (a Berkeley DB, a thumbnail cache) matches hardly any.
struct UnlistedName {
    std::string_view extension;
    std::string_view type;
    bool (*keptInPart)(std::span<const std::uint8_t> prefix);
    // Whether a file that shows no kind at all may still be one of this
    // kind decoded with a wrong key: then it is doubted, never surely.
    bool (*mayBeOfKind)(shapes::DecodedFile& file);
};

bool keepsQmMagicInPart(std::span<const std::uint8_t> prefix) {
    constexpr std::string_view magic{"\x3C\xB8\x64\x18\xCA\xEF\x9C\x95\xCD\x21\x1C\xBF\x60\xA1\xBD\xDD", 16};
    if (prefix.size() < magic.size()) return false;
    std::size_t same = 0;
    for (std::size_t i = 0; i < magic.size(); ++i) same += prefix[i] == static_cast<std::uint8_t>(magic[i]);
    return 2 * same >= magic.size();
}

bool keepsSqliteHeaderInPart(std::span<const std::uint8_t> prefix) {
    return shapes::KeepsSqliteHeaderInPart(prefix) && !shapes::ShowsOtherDatabase(prefix) &&
           !shapes::ReadsAsText(prefix, false);
}

// An SQLite database is whole pages of at least 512 bytes; a .db of
// another kind shows that kind's signature.
bool mayBeSqlite(shapes::DecodedFile& file) {
    return file.size() % 512 == 0 && !shapes::ShowsOtherDatabase(file.prefix());
}
// Every real translation catalogue starts with its whole magic.
bool mayBeQm(shapes::DecodedFile&) { return true; }

constexpr UnlistedName kUnlistedNames[] = {
    {".db", "application/vnd.sqlite3", keepsSqliteHeaderInPart, mayBeSqlite},
    {".db3", "application/vnd.sqlite3", keepsSqliteHeaderInPart, mayBeSqlite},
    {".sqlite", "application/vnd.sqlite3", keepsSqliteHeaderInPart, mayBeSqlite},
    {".sqlite3", "application/vnd.sqlite3", keepsSqliteHeaderInPart, mayBeSqlite},
    {".qm", "application/x-qt-qm", keepsQmMagicInPart, mayBeQm},
};

std::string lowerExtension(const std::filesystem::path& target) {
    std::string extension = target.filename().extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

const UnlistedName* unlistedNameOf(const std::filesystem::path& target) {
    const std::string extension = lowerExtension(target);
    for (const UnlistedName& name : kUnlistedNames)
        if (name.extension == extension) return &name;
    return nullptr;
}

// A start that shows no kind under an unlisted name, doubted when it may
// be that kind's file decoded with a wrong key: neither text nor bytes as
// uniform as an encrypted file's (which no key tells apart), and not
// another kind that files of the name often are.
bool doubtedAsUnlistedKind(const UnlistedName& name, shapes::DecodedFile& file) {
    const auto prefix = file.prefix();
    return name.mayBeOfKind(file) && !shapes::ReadsAsText(prefix, prefix.size() == file.size()) &&
           !shapes::LooksUniformlyRandom(prefix);
}

struct Tried {
    const Format* format;
    Fit fit;
};

std::u16string shownName(const Format& format) {
    // The shown names are ASCII or UTF-8 Japanese; decode the UTF-8.
    std::u16string out;
    const std::string_view text = format.shownName;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t c = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) length = 4, c = lead & 0x07;
        else if (lead >= 0xE0) length = 3, c = lead & 0x0F;
        else if (lead >= 0xC0) length = 2, c = lead & 0x1F;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else out += static_cast<char16_t>(c);
    }
    return out;
}

}  // namespace

ShapeJudgement JudgeRestoredShape(shapes::DecodedFile& file, const std::filesystem::path& target,
                                  const FileTypeOracle& types) {
    return JudgeRestoredShape(file, target, types, shapes::KnownFormats());
}

ShapeJudgement JudgeRestoredShape(shapes::DecodedFile& file, const std::filesystem::path& target,
                                  const FileTypeOracle& types, std::span<const Format* const> formats) {
    // No answer can change an empty file.
    if (file.size() == 0 || file.prefix().empty()) return {};
    const auto prefix = file.prefix();

    // The kinds the name says, and whether every type it may mean has one.
    std::vector<const Format*> named;
    bool nameSettles = true;
    const std::vector<std::string> nameTypes = typesOfTarget(target, types);
    for (const std::string& type : nameTypes) {
        const Format* format = formatOfType(type, types, formats);
        if (!format) nameSettles = false;
        else if (std::ranges::find(named, format) == named.end()) named.push_back(format);
    }
    const UnlistedName* unlisted = nameTypes.empty() ? unlistedNameOf(target) : nullptr;
    const Format* unlistedFormat = unlisted ? formatOfType(unlisted->type, types, formats) : nullptr;
    if (unlistedFormat && unlisted->keptInPart(prefix)) named.push_back(unlistedFormat);
    if (named.empty()) nameSettles = false;

    // The kinds the bytes announce: a PNG inside an .ico, an executable
    // named .so, anything under a name that tells nothing.
    std::vector<const Format*> shown;
    for (const Format* format : formats)
        if (format->announces(prefix) && std::ranges::find(named, format) == named.end())
            shown.push_back(format);
    std::string contentType = types.typeOfContent(prefix);
    // A container's bare signature (RIFF) names no kind: a WAV or WebP whose
    // form type a wrong key changed still shows it.
    if (std::ranges::find(kBareContainerTypes, contentType) != kBareContainerTypes.end()) contentType.clear();
    const Format* contentFormat = contentType.empty() ? nullptr : formatOfType(contentType, types, formats);
    if (contentFormat && !isTextFormat(*contentFormat) &&
        std::ranges::find(named, contentFormat) == named.end() &&
        std::ranges::find(shown, contentFormat) == shown.end())
        shown.push_back(contentFormat);

    // Nothing shows a kind under a name that means one: a soft doubt.
    if (named.empty() && shown.empty() && contentType.empty() && unlistedFormat &&
        doubtedAsUnlistedKind(*unlisted, file))
        return {ShapeVerdict::Mismatch, false, shownName(*unlistedFormat)};

    std::vector<Tried> tried;
    for (const auto* group : {&named, &shown})
        for (const Format* format : *group) {
            const Fit fit = format->validate(file);
            if (fit == Fit::Fits) return {ShapeVerdict::Fits, false, shownName(*format)};
            tried.push_back({format, fit});
        }
    if (tried.empty()) return {};
    const bool allBroken =
        std::ranges::all_of(tried, [](const Tried& t) { return t.fit == Fit::DoesNotFit; });
    if (!allBroken) return {};
    // The bytes show a kind that no validator knows (a photo of a newer
    // format under an older one's name): a real file, not a wrong key.
    if (!contentType.empty() && !contentFormat) {
        const bool nameMeansIt = std::ranges::any_of(nameTypes, [&](const std::string& type) {
            return types.isKindOf(type, contentType) || types.isKindOf(contentType, type);
        });
        if (!nameMeansIt) return {};
    }
    // A name that may also mean a kind with no validator is judged only
    // when the bytes announce the kind that failed (its signature is there).
    const bool announced =
        std::ranges::any_of(tried, [&](const Tried& t) { return t.format->announces(prefix); });
    if (!named.empty() && !nameSettles && !announced) return {};
    // An encrypted database, header and all, is as random as noise, which
    // no key tells from a wrong one; a wrong key over a real database never
    // is, its pages being full of zeros.
    const bool onlyDatabases = std::ranges::all_of(
        tried, [](const Tried& t) { return t.format->announces == shapes::AnnouncesSqlite; });
    if (onlyDatabases && !announced && shapes::LooksUniformlyRandom(prefix)) return {};
    return {ShapeVerdict::Mismatch, true, shownName(*tried.front().format)};
}

ShapeJudgement CheckRestoredShape(const std::filesystem::path& encodedPath,
                                  const std::filesystem::path& target, const AnswerKey& key,
                                  const FileTypeOracle& types) {
    RestoredPreview file(encodedPath, key);
    return JudgeRestoredShape(file, target, types);
}

}  // namespace anshou
