// SPDX-License-Identifier: MIT
// Every kind of file the shape check knows, and the check that picks among
// them, on any bytes: the decoded start of an encoded file is whatever its
// maker (or a wrong key) put there.
//
// Input: one byte choosing the name's kind, one byte choosing where the
// prefix ends, then the file. What must hold, and why:
// - nothing reads outside the bytes and nothing is undefined (the sanitizers
//   see it); a validator asks for few small reads (the bound is counted);
// - a file that fits when seen whole is never "does not fit" when only its
//   start is in the prefix: a real file longer than the prefix must not be
//   doubted for where the prefix cuts it;
// - text that reads as text still does when cut shorter;
// - the check says "mismatch" only when certain, except under a name that
//   means a kind whose start a wrong key may hide (.db, .qm), and names the
//   kind it judged by whenever it judged;
// - too few bytes never look random.

#include "core/files/shape_check.hpp"
#include "core/shapes/known_formats.hpp"
#include "core/shapes/other_databases.hpp"
#include "core/shapes/sqlite.hpp"
#include "core/shapes/text.hpp"
#include "core/shapes/uniform_bytes.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/memory_file.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

using namespace anshou;

namespace {

constexpr std::size_t kMostReadAtCalls = 64;

// Names "file.<n>" mean the n-th known kind's first type; nothing else has
// a type (file.db, a name no type lists), and a type is a kind of itself only.
class IndexedTypes final : public FileTypeOracle {
public:
    std::vector<std::string> typesOfName(const std::filesystem::path& name) const override {
        const std::string extension = name.extension().string();
        if (extension.size() < 2 || extension.find_first_not_of("0123456789", 1) != std::string::npos)
            return {};
        const std::size_t index = std::stoul(extension.substr(1));
        const auto& formats = shapes::KnownFormats();
        if (index >= formats.size() || formats[index]->mimeTypes.size() == 0) return {};
        return {std::string(*formats[index]->mimeTypes.begin())};
    }
    std::string typeOfContent(std::span<const std::uint8_t>) const override { return {}; }
    bool isKindOf(std::string_view type, std::string_view ancestor) const override {
        return type == ancestor;
    }
};

shapes::Fit validate(const shapes::Format& format, std::span<const std::uint8_t> file, std::size_t prefix) {
    fuzz::MemoryFile decoded(file, prefix);
    (void)format.announces(decoded.prefix());
    const shapes::Fit fit = format.validate(decoded);
    FUZZ_CHECK(decoded.readAtCalls() <= kMostReadAtCalls);
    FUZZ_CHECK(fit == shapes::Fit::Fits || fit == shapes::Fit::DoesNotFit || fit == shapes::Fit::CannotTell);
    return fit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    const std::size_t cut = file.empty() ? 0 : data[1] * file.size() / 256;

    for (const shapes::Format* format : shapes::KnownFormats()) {
        const shapes::Fit whole = validate(*format, file, file.size());
        const shapes::Fit start = validate(*format, file, cut);
        if (whole == shapes::Fit::Fits) FUZZ_CHECK(start != shapes::Fit::DoesNotFit);
    }

    if (shapes::ReadsAsText(file, false) && !file.empty())
        FUZZ_CHECK(shapes::ReadsAsText(file.first(cut), false));

    (void)shapes::KeepsSqliteHeaderInPart(file);
    (void)shapes::ShowsOtherDatabase(file);
    if (shapes::LooksUniformlyRandom(file.first(cut))) FUZZ_CHECK(cut >= shapes::kUniformTestBytes);

    const IndexedTypes types;
    const std::string name = "/d/file." + std::to_string(data[0] % (shapes::KnownFormats().size() + 1));
    // .db, .qm: names the database does not list, judged by the fixed bytes
    // kept in place, or doubted when the start shows no kind at all.
    for (const std::string& target :
         {name, std::string("/d/blob"), std::string("/d/file.db"), std::string("/d/file.qm")}) {
        fuzz::MemoryFile decoded(file, cut == 0 ? file.size() : cut);
        const ShapeJudgement judged = JudgeRestoredShape(decoded, target, types);
        if (judged.verdict == ShapeVerdict::Mismatch && !judged.certain)
            FUZZ_CHECK(target.ends_with(".db") || target.ends_with(".qm"));
        if (judged.verdict != ShapeVerdict::NotChecked) FUZZ_CHECK(!judged.shownType.empty());
        if (file.empty()) FUZZ_CHECK(judged.verdict == ShapeVerdict::NotChecked);
    }
    return 0;
}
