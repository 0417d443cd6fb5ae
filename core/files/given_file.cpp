// SPDX-License-Identifier: MIT
#include "core/files/given_file.hpp"

#include <cerrno>
#include <string>
#include <system_error>

namespace anshou {

namespace {

bool endsWithInAnyCase(const std::string& name, const char* end) {
    const std::string tail(end);
    if (name.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = name[name.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// The question file an encoded file X.qu1 was written with: X.mon beside it,
// or, where names differ in case, a file named X with ".mon" in any case (as
// the restore window accepts it).
std::filesystem::path questionFileBeside(const std::filesystem::path& encoded) {
    std::string stem = encoded.filename().native();
    stem.resize(stem.size() - 4);
    const std::filesystem::path folder = encoded.parent_path();
    std::filesystem::path usual = folder / (stem + ".mon");
    if (isRegularFile(usual)) return usual;
    // Stepped with an error code: a folder that fails to read on ends the walk.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().native();
        std::error_code ignored;
        if (name.size() == stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            endsWithInAnyCase(name, ".mon") && entry->is_regular_file(ignored))
            return entry->path();
    }
    return {};
}

}  // namespace

bool HasQuestionFileName(const std::filesystem::path& path) {
    return endsWithInAnyCase(path.filename().native(), ".mon");
}

bool HasEncodedFileName(const std::filesystem::path& path) {
    return endsWithInAnyCase(path.filename().native(), ".qu1");
}

GivenFile LookAtGivenFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error && error.value() != ENOENT && error.value() != ENOTDIR)
        return {GivenKind::Unreadable, {}, error.value()};
    if (error || !std::filesystem::exists(status)) return {GivenKind::Missing, {}, 0};
    if (std::filesystem::is_directory(status)) return {GivenKind::Folder, {}, 0};
    if (HasQuestionFileName(path)) return {GivenKind::QuestionFile, {}, 0};
    if (!HasEncodedFileName(path)) return {GivenKind::OtherFile, {}, 0};
    std::filesystem::path question = questionFileBeside(path);
    if (question.empty()) return {GivenKind::EncodedWithoutQuestionFile, {}, 0};
    return {GivenKind::EncodedFile, std::move(question), 0};
}

}  // namespace anshou
