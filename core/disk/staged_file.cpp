#include "staged_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace anshou {

namespace fs = std::filesystem;

namespace {

// What stands at an output and what the new file takes from it.
struct Found {
    PathEntry entry;
    std::optional<mode_t> mode;  // of the regular file the user sees there
};

// The entry at fd, or at path without following a link; errno on failure.
std::optional<PathEntry> entryOf(int fd, const char* path) {
    struct statx st{};
    const int flags = path[0] == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (::statx(fd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return std::nullopt;
    PathEntry entry{true, makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino,
                    static_cast<mode_t>(st.stx_mode & S_IFMT)};
    if (st.stx_mask & STATX_BTIME) {
        entry.bornSeconds = st.stx_btime.tv_sec;
        entry.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    return entry;
}

Found inspect(const fs::path& output) {
    const auto entry = entryOf(AT_FDCWD, output.c_str());
    if (!entry) {
        if (errno == ENOENT) return {};
        throw FileError(FileOp::Inspect, output, errno);
    }
    const Found found{*entry, std::nullopt};
    // What the user sees under the name: the file a link leads to.
    struct stat seen{};
    if (::stat(output.c_str(), &seen) != 0) {
        // A dangling link (or a loop of links) guards no file.
        if (entry->type == S_IFLNK && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)) return found;
        throw FileError(FileOp::Inspect, output, errno);
    }
    if (S_ISDIR(seen.st_mode)) throw FileError(FileOp::Create, output, EISDIR);
    // A rename would replace a file its owner made read-only without asking
    // the file itself, so the permission is asked for here.
    if (::faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError(FileOp::Write, output, errno);
    // Root passes every permission check; a file nobody may write still
    // says its owner wants it kept.
    if (::geteuid() == 0 && (seen.st_mode & 0222) == 0) throw FileError(FileOp::Write, output, EACCES);
    if (!S_ISREG(seen.st_mode)) return found;
    return {found.entry, seen.st_mode & 0777};
}

// umask() can only be read by setting it, which races with other threads;
// the kernel shows it in /proc.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string randomTag() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno != EINTR) throw FileError(FileOp::Create, "getrandom", errno);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string tag;
    for (unsigned char b : bytes) tag += kChars[b % (sizeof kChars - 1)];
    return tag;
}

// Renames only when nothing stands at the output, atomically where the file
// system allows it.
int renameIfNothingThere(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without that rename: a new name fails if one exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat st{};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

PathEntry PathEntry::at(const fs::path& path) {
    return entryOf(AT_FDCWD, path.c_str()).value_or(PathEntry{});
}

void checkReplaceable(const fs::path& output) {
    inspect(output);
}

StagedFile::StagedFile(fs::path output, fs::path working, File file, Replace replace, PathEntry agreed)
    : output_(std::move(output)),
      working_(std::move(working)),
      file_(std::move(file)),
      replace_(replace),
      agreed_(agreed) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : output_(std::move(other.output_)),
      working_(std::move(other.working_)),
      made_(other.made_),
      mode_(other.mode_),
      file_(std::move(other.file_)),
      replace_(other.replace_),
      agreed_(other.agreed_) {
    other.working_.clear();
}

StagedFile StagedFile::create(const fs::path& output) {
    return make(output, Replace::Anything, PathEntry{});
}

StagedFile StagedFile::createReplacing(const fs::path& output, const PathEntry& agreed) {
    return make(output, Replace::OnlyAgreed, agreed);
}

StagedFile StagedFile::make(const fs::path& output, Replace replace, const PathEntry& agreed) {
    const Found found = inspect(output);
    if (replace == Replace::OnlyAgreed && found.entry.exists && !(found.entry == agreed))
        throw FileError(FileOp::Rename, output, EEXIST);
    const mode_t mode = found.mode ? *found.mode : (0666 & ~currentUmask());

    bool shortName = false;  // for an output whose name is near the length limit
    for (int attempt = 0;; ++attempt) {
        const std::string tag = randomTag();
        fs::path working = parentDirectory(output);
        if (shortName) {
            working /= "anshou-writing-" + tag;
        } else {
            working = output;
            working += ".writing-" + tag;
        }
        // Only the owner may open it until its bytes are complete and its
        // mode is the final one.
        int fd;
        do {
            fd = ::open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            if (errno == EEXIST && attempt < 100) continue;
            throw FileError(FileOp::Create, output, errno);
        }
        StagedFile staged(output, working, File::adopt(fd, output), replace, agreed);
        staged.made_ = entryOf(fd, "").value_or(PathEntry{});
        staged.mode_ = mode;
        return staged;
    }
}

StagedFile::~StagedFile() {
    if (working_.empty()) return;
    file_ = File();
    // Only the file this run made goes: another program may have put
    // something else under the working name meanwhile.
    if (PathEntry::at(working_) == made_) ::unlink(working_.c_str());
}

void StagedFile::finish() {
    // The final mode only now that the bytes are whole. A file system
    // without modes (EPERM, ENOTSUP) keeps its own.
    if (::fchmod(file_.descriptor(), mode_) != 0 && errno != EPERM && errno != ENOTSUP)
        throw FileError(FileOp::Write, output_, errno);
    file_.sync();
    file_.close();
}

void StagedFile::checkStillReplaceable() const {
    const Found found = inspect(output_);
    if (replace_ == Replace::OnlyAgreed && found.entry.exists && !(found.entry == agreed_))
        throw FileError(FileOp::Rename, output_, EEXIST);
}

void StagedFile::putInPlace() {
    checkStillReplaceable();
    const bool nothingThere = !PathEntry::at(output_).exists;
    const int rc = replace_ == Replace::OnlyAgreed && nothingThere
                       ? renameIfNothingThere(working_, output_)
                       : ::rename(working_.c_str(), output_.c_str());
    if (rc != 0) throw FileError(FileOp::Rename, output_, errno);
    working_.clear();
}

void commit(StagedFile& staged) {
    staged.finish();
    staged.putInPlace();
    syncDirectory(parentDirectory(staged.output()));
}

}  // namespace anshou
