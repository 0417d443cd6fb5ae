// SPDX-License-Identifier: MIT
#include "core/files/restore_run.hpp"

#include "core/disk/file_io.hpp"
#include "core/files/restore_target.hpp"
#include "core/disk/staged_file.hpp"
#include "core/cipher/transform.hpp"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace anshou {

namespace fs = std::filesystem;

namespace {

// A name that is not valid UTF-8 has no UTF-16 form; such a path is only
// ever handled byte for byte.
std::optional<std::u16string> utf16Of(const fs::path& path) {
    try {
        return path.u16string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

fs::path withSuffix(fs::path path, const char* suffix) {
    path += suffix;
    return path;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// No letter but the ASCII ones lower-cases to 'm', 'o' or 'n', so matching
// the last four bytes is the same as lower-casing the path first.
bool endsWithMonInAnyCase(const std::string& text) {
    static constexpr char kMon[] = ".mon";
    if (text.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (asciiLower(text[text.size() - 4 + i]) != kMon[i]) return false;
    return true;
}

}  // namespace

bool sameFileOnDisk(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

RestorePaths ResolveRestorePaths(const fs::path& questionFile, const SameFileTest& sameFile) {
    if (const auto text = utf16Of(questionFile)) {
        const fs::path lowered(lowerCased(*text));
        if (lowered.native() != questionFile.native() && sameFile(lowered, questionFile)) {
            const fs::path target(RestoreTargetPath(*text));
            return {questionFile, target, withSuffix(target, ".qu1"), PathEntry::at(target)};
        }
    }
    std::string kept = questionFile.native();
    if (endsWithMonInAnyCase(kept)) kept.resize(kept.size() - 4);
    const fs::path target(kept);
    // Exactly this name: where case tells files apart, a file whose name
    // differs only in case belongs to another question file.
    return {questionFile, target, withSuffix(target, ".qu1"), PathEntry::at(target)};
}

std::optional<RestoreRefusal> checkRestore(const RestorePaths& paths, const std::optional<AnswerKey>& key) {
    if (!key) return RestoreRefusal::NoAnswers;
    if (paths.target == paths.questionFile || sameFileOnDisk(paths.target, paths.questionFile))
        return RestoreRefusal::TargetIsQuestionFile;
    std::error_code error;
    if (!fs::is_regular_file(paths.encoded, error)) return RestoreRefusal::NoEncodedFile;
    return std::nullopt;
}

std::vector<fs::path> interruptedEncodingFiles(const RestorePaths& paths) {
    std::vector<fs::path> found = interruptedWritesBeside(paths.questionFile);
    for (auto& other : interruptedWritesBeside(paths.encoded)) found.push_back(std::move(other));
    return found;
}

void RestoreFile(const RestorePaths& paths, const AnswerKey& key, const RunControl& control,
                 mode_t openAtMost) {
    File source = File::open(paths.encoded, File::Mode::Read);
    const FileStamp atStart = source.stamp();
    const NewFileRights rights{true, static_cast<mode_t>(openAtMost & source.status().st_mode & 0777)};
    StagedFile restored = StagedFile::createReplacing(paths.target, paths.atTarget, rights);
    discardOnFailure({&restored}, [&] {
        TransformFile(source, restored.file(), key, control);
        // An encoded file that changed meanwhile gave bytes of no single
        // version of it: the earlier file at the target stays.
        source.checkUnchangedSince(atStart);
        source.close();
        restored.finish();
        control.checkStop();
        restored.putInPlace();
    });
    restored.flushFolder();
}

}  // namespace anshou
