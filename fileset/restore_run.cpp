#include "restore_run.hpp"

#include "file_io.hpp"
#include "restore_target.hpp"
#include "transform.hpp"

#include <cerrno>
#include <random>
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

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// No letter but the ASCII ones lower-cases to 'm', 'o' or 'n', so matching
// the last four bytes is the same as lower-casing the path first.
bool endsWithMonInAnyCase(const std::string& text) {
    static constexpr char kMon[] = ".mon";
    if (text.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (asciiLower(text[text.size() - 4 + i]) != kMon[i]) return false;
    return true;
}

// The restored bytes go to a new file beside the target first.
struct NewFile {
    fs::path path;
    File file;
};

std::string randomTag() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string tag(6, ' ');
    for (char& c : tag) c = kChars[pick(generator)];
    return tag;
}

NewFile createBeside(const fs::path& target) {
    bool shortName = false;  // for a target whose name is near the length limit
    for (int attempt = 0;; ++attempt) {
        const std::string tag = ".restoring-" + randomTag();
        const fs::path candidate =
            shortName ? parentDirectory(target) / tag : withSuffix(target, tag.c_str());
        try {
            return {candidate, File::open(candidate, File::Mode::CreateNew)};
        } catch (const FileError& error) {
            if (error.errorCode() == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            if (error.errorCode() != EEXIST || attempt >= 100)
                throw FileError(FileOp::Create, target, error.errorCode());
        }
    }
}

}  // namespace

bool sameFileOnDisk(const fs::path& a, const fs::path& b) {
    struct stat first{};
    struct stat second{};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

RestorePaths ResolveRestorePaths(const fs::path& questionFile, const SameFileTest& sameFile) {
    if (const auto text = utf16Of(questionFile)) {
        const fs::path lowered(lowerCased(*text));
        if (lowered.native() != questionFile.native() && sameFile(lowered, questionFile)) {
            const fs::path target(RestoreTargetPath(*text));
            return {questionFile, target, withSuffix(target, ".qu1")};
        }
    }
    std::string kept = questionFile.native();
    if (endsWithMonInAnyCase(kept)) kept.resize(kept.size() - 4);
    const fs::path target(kept);
    // Exactly this name: where case tells files apart, a file whose name
    // differs only in case belongs to another question file.
    return {questionFile, target, withSuffix(target, ".qu1")};
}

std::optional<RestoreRefusal> checkRestore(const RestorePaths& paths,
                                           const std::optional<AnswerKey>& key) {
    if (!key) return RestoreRefusal::NoAnswers;
    if (paths.target == paths.questionFile || sameFileOnDisk(paths.target, paths.questionFile))
        return RestoreRefusal::TargetIsQuestionFile;
    std::error_code error;
    if (!fs::is_regular_file(paths.encoded, error)) return RestoreRefusal::NoEncodedFile;
    return std::nullopt;
}

void RestoreFile(const RestorePaths& paths, const AnswerKey& key, const RunControl& control) {
    const fs::path& target = paths.target;
    File source = File::open(paths.encoded, File::Mode::Read);

    // A file at the target lends its permission bits to the restored one;
    // a folder there can never be replaced, so nothing is written for it.
    std::optional<mode_t> keptMode;
    struct stat existing{};
    if (::lstat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) throw FileError(FileOp::Create, target, EISDIR);
        if (S_ISREG(existing.st_mode)) keptMode = existing.st_mode & 0777;
    } else if (errno != ENOENT) {
        throw FileError(FileOp::Inspect, target, errno);
    }

    NewFile restored = createBeside(target);
    try {
        if (keptMode) (void)::fchmod(restored.file.descriptor(), *keptMode);  // the default otherwise
        TransformFile(source, restored.file, key, control);
        restored.file.sync();
        restored.file.close();
        source.close();
        // The flush of a large file can take seconds; a stop asked for
        // meanwhile still leaves the target as it was.
        control.checkStop();
        if (::rename(restored.path.c_str(), target.c_str()) != 0)
            throw FileError(FileOp::Rename, target, errno);
    } catch (const FileError& error) {
        restored.file = File();
        ::unlink(restored.path.c_str());
        if (error.path() == restored.path) throw FileError(error.op(), target, error.errorCode());
        throw;
    } catch (...) {
        restored.file = File();
        ::unlink(restored.path.c_str());
        throw;
    }
    syncDirectory(parentDirectory(target));
}

}  // namespace anshou
