// SPDX-License-Identifier: MIT
#include "core/disk/staged_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace anshou {

namespace fs = std::filesystem;

class StagedFolder {
public:
    explicit StagedFolder(const fs::path& output) : path_(parentDirectory(output)) {
        do {
            fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) throw FileError(FileOp::Create, output, errno);
    }
    ~StagedFolder() { ::close(fd_); }
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    int fd() const noexcept { return fd_; }
    const fs::path& path() const noexcept { return path_; }
    // A path for the calls that have no *at form (the extended attributes):
    // through the open folder where /proc shows it.
    std::string pathOf(const std::string& name) const {
        const std::string viaFd = "/proc/self/fd/" + std::to_string(fd_);
        if (::access(viaFd.c_str(), X_OK) == 0) return viaFd + "/" + name;
        return (path_ / name).string();
    }

private:
    fs::path path_;
    int fd_ = -1;
};

struct StagedFile::Guards {
    mode_t mode = 0600;
    mode_t openAtMost = 0777;
    bool fromEarlier = false;  // taken from the file replaced
    uid_t owner = 0;
    gid_t group = 0;
    std::optional<std::string> accessAcl;  // system.posix_acl_access as stored
    std::vector<std::pair<std::string, std::string>> userAttributes;
};

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// The entry at fd, or at name inside the folder fd without following a
// link; errno on failure.
std::optional<PathEntry> entryOf(int fd, const char* name) {
    struct statx st {};
    const int flags = name[0] == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (::statx(fd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return std::nullopt;
    PathEntry entry{true, makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino,
                    static_cast<mode_t>(st.stx_mode & S_IFMT)};
    if (st.stx_mask & STATX_BTIME) {
        entry.bornSeconds = st.stx_btime.tv_sec;
        entry.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    return entry;
}

// What stands at an output.
struct Found {
    PathEntry entry;
    std::optional<struct stat> regular;  // the regular file the user sees there
};

Found inspect(const StagedFolder& folder, const std::string& name, const fs::path& output) {
    const auto entry = entryOf(folder.fd(), name.c_str());
    if (!entry) {
        if (errno == ENOENT) return {};
        throw FileError(FileOp::Inspect, output, errno);
    }
    // In a sticky folder only the entry's owner, the folder's owner and root
    // may rename over it; write permission on the file is not enough, and
    // without this look the first of two renames would pass and the second
    // fail.
    struct stat dir {};
    struct stat own {};
    if (::fstat(folder.fd(), &dir) == 0 && (dir.st_mode & S_ISVTX) && ::geteuid() != 0 &&
        ::geteuid() != dir.st_uid && ::fstatat(folder.fd(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
        own.st_uid != ::geteuid())
        throw FileError(FileOp::Rename, output, EPERM);
    const Found found{*entry, std::nullopt};
    // What the user sees under the name: the file a link leads to.
    struct stat seen {};
    if (::fstatat(folder.fd(), name.c_str(), &seen, 0) != 0) {
        // A dangling link (or a loop of links) guards no file.
        if (entry->type == S_IFLNK && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)) return found;
        throw FileError(FileOp::Inspect, output, errno);
    }
    if (S_ISDIR(seen.st_mode)) throw FileError(FileOp::Create, output, EISDIR);
    // A rename would replace a file its owner made read-only without asking
    // the file itself, so the permission is asked for here.
    if (::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError(FileOp::Write, output, errno);
    // Root passes every permission check; a file nobody may write still
    // says its owner wants it kept.
    if (::geteuid() == 0 && (seen.st_mode & 0222) == 0) throw FileError(FileOp::Write, output, EACCES);
    if (!S_ISREG(seen.st_mode)) return found;
    return {found.entry, seen};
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

// A fresh name beside name: name + infix + tag, or, where that is too long
// for the file system, a short one of the tool's own.
std::string besideName(const std::string& name, const char* infix, bool shortName) {
    if (shortName) return std::string("anshou") + (infix[0] == '.' ? "-" : "") + (infix + 1) + randomTag();
    return name + infix + randomTag();
}

// An attribute's value through a path (links followed); nothing when it is
// absent or the file system keeps none.
std::optional<std::string> attributeAt(const std::string& path, const char* attribute) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), attribute, nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(path.c_str(), attribute, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;  // grown meanwhile: ask again
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> userAttributesAt(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> attributes;
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return attributes;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
    if (got <= 0) return attributes;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < names.size();) {
        const std::string attribute(names.c_str() + at);
        at += attribute.size() + 1;
        if (attribute.rfind("user.", 0) != 0) continue;
        if (auto value = attributeAt(path, attribute.c_str()))
            attributes.emplace_back(attribute, std::move(*value));
    }
    return attributes;
}

// The access ACL that a file created with mode 0666 gets from a folder's
// default ACL: the entries as they are, with the owner's, the other users'
// and the mask's (or the owning group's, without a mask) bits limited by the
// mode. The umask plays no part then. Stored form: a 4-byte version, then
// 8-byte entries (tag, permissions, id), little-endian.
std::optional<std::string> inheritedAcl(std::string acl) {
    constexpr std::uint16_t kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0) return std::nullopt;
    auto tagAt = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(acl[at]) |
                                          static_cast<unsigned char>(acl[at + 1]) << 8);
    };
    bool hasMask = false;
    for (std::size_t at = 4; at < acl.size(); at += 8) hasMask = hasMask || tagAt(at) == kMask;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const std::uint16_t tag = tagAt(at);
        if (tag == kUserObj || tag == kOther || tag == (hasMask ? kMask : kGroupObj))
            acl[at + 2] = static_cast<char>(acl[at + 2] & 06);
    }
    return acl;
}

// mode without the read and write bits of group and others that limit lacks.
mode_t withinOpenness(mode_t mode, mode_t limit) { return mode & ~(0066 & ~limit); }

// Errors that say the file system keeps no such thing, or will not let
// this user set it: the new file goes without.
bool refusedByFileSystem(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ||
           error == EACCES || error == ENODATA;
}

// Renames only when nothing stands at the output, atomically where the file
// system allows it.
int renameIfNothingThere(int dir, const std::string& from, const std::string& to) {
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without that rename: a new name fails if one exists.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
        ::unlinkat(dir, from.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat st {};
    if (::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dir, from.c_str(), dir, to.c_str());
}

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether an unnamed file can be given a name here, and how: through /proc,
// or by its descriptor alone (which before Linux 6.10 needs a capability
// that an ordinary user lacks). Asked with a link onto the folder's own
// name ".": the system answers EEXIST once it has found the file, ENOENT
// where it cannot (no /proc mounted, the capability missing).
LinkWay linkWayOf(int fd, int dir) {
    if (::linkat(AT_FDCWD, procPathOf(fd).c_str(), dir, ".", AT_SYMLINK_FOLLOW) != 0 && errno == EEXIST)
        return LinkWay::ThroughProc;
    if (::linkat(fd, "", dir, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) return LinkWay::ByDescriptor;
    return LinkWay::None;
}

// Links an unnamed open file under name; errno on failure (EEXIST when a
// name is there).
int linkUnnamed(int fd, LinkWay way, int dir, const std::string& name) {
    if (way == LinkWay::ThroughProc)
        return ::linkat(AT_FDCWD, procPathOf(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
    return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH);
}

// The earlier file at an output, given a second name beside it until the
// new pair is whole: a hard link, or, where the file system has none, the
// file itself moved there (the output then holds nothing until the new file
// follows). Either way the earlier file is always under the output's name
// or under this one.
struct Aside {
    std::string name;
    bool moved = false;
};

Aside keepAside(int dir, const std::string& name, const fs::path& output) {
    bool shortName = false;
    for (int attempt = 0;; ++attempt) {
        Aside aside{besideName(name, kEarlierInfix, shortName)};
        int error = ::linkat(dir, name.c_str(), dir, aside.name.c_str(), 0) == 0 ? 0 : errno;
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) {
            aside.moved = true;
            error = renameIfNothingThere(dir, name, aside.name) == 0 ? 0 : errno;
        }
        if (error == 0) return aside;
        if (error == ENAMETOOLONG && !shortName) {
            shortName = true;
        } else if (error != EEXIST || attempt >= 100) {
            throw FileError(FileOp::Rename, output, error);
        }
    }
}

// Makes the names in the folder durable before the next step relies on
// them; a file system that cannot flush a folder says EINVAL.
void flushNames(int dir, const fs::path& output) {
    if (::fsync(dir) != 0 && errno != EINVAL) throw FileError(FileOp::Sync, output, errno);
}

// A discarded working file of this size or more is closed off the run's
// thread: the system takes a while to free its pages and blocks (near a
// second for 4 GiB on a busy disk), and a cancelled run need not wait.
constexpr blkcnt_t kCloseAsideBlocks = (blkcnt_t{64} << 20) / 512;

void closeDiscarded(File file) noexcept {
    struct stat st {};
    if (file.descriptor() >= 0 && ::fstat(file.descriptor(), &st) == 0 && st.st_blocks >= kCloseAsideBlocks) {
        try {
            std::thread([fd = file.descriptor()] { ::close(fd); }).detach();
            (void)file.release();
        } catch (...) {
            // No thread to be had: closed here after all.
        }
    }
}

}  // namespace

PathEntry PathEntry::at(const fs::path& path) {
    return entryOf(AT_FDCWD, path.c_str()).value_or(PathEntry{});
}

void checkReplaceable(const fs::path& output) {
    const StagedFolder folder(output);
    inspect(folder, output.filename().string(), output);
}

StagedFile::StagedFile(std::shared_ptr<const StagedFolder> folder, fs::path output, Replace replace,
                       PathEntry agreed)
    : folder_(std::move(folder)),
      output_(std::move(output)),
      name_(output_.filename().string()),
      replace_(replace),
      agreed_(agreed) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      output_(std::move(other.output_)),
      name_(std::move(other.name_)),
      working_(std::move(other.working_)),
      unnamed_(other.unnamed_),
      linkWay_(other.linkWay_),
      settled_(other.settled_),
      inPlace_(other.inPlace_),
      kept_(other.kept_),
      made_(other.made_),
      file_(std::move(other.file_)),
      replace_(other.replace_),
      agreed_(other.agreed_),
      guards_(std::move(other.guards_)) {
    other.working_.clear();
    other.unnamed_ = false;
}

StagedFile StagedFile::create(const fs::path& output) {
    return make(std::make_shared<const StagedFolder>(output), output, Replace::Anything, PathEntry{});
}

StagedFile StagedFile::createReplacing(const fs::path& output, const PathEntry& agreed,
                                       const NewFileRights& rights) {
    return make(std::make_shared<const StagedFolder>(output), output, Replace::OnlyAgreed, agreed, rights);
}

StagedFile StagedFile::createBeside(const StagedFile& sibling, const fs::path& output) {
    return make(sibling.folder_, output, Replace::Anything, PathEntry{});
}

StagedFile StagedFile::make(const std::shared_ptr<const StagedFolder>& folder, const fs::path& output,
                            Replace replace, const PathEntry& agreed, const NewFileRights& rights) {
    const std::string name = output.filename().string();
    const Found found = inspect(*folder, name, output);
    if (replace == Replace::OnlyAgreed && found.entry.exists && !(found.entry == agreed))
        throw FileError(FileOp::Rename, output, EEXIST);

    auto guards = std::make_shared<Guards>();
    guards->openAtMost = rights.openAtMost;
    if (found.regular && (!rights.carryOnlyFromOwnFile || found.regular->st_uid == ::geteuid())) {
        guards->fromEarlier = true;
        guards->mode = found.regular->st_mode & 0777;
        guards->owner = found.regular->st_uid;
        guards->group = found.regular->st_gid;
        const std::string earlier = folder->pathOf(name);
        guards->accessAcl = attributeAt(earlier, kAccessAcl);
        guards->userAttributes = userAttributesAt(earlier);
    } else {
        guards->mode = 0666 & ~currentUmask();
        // In a folder with a default ACL a new file gets the ACL, not the umask.
        if (auto folderDefault = attributeAt(folder->pathOf("."), kDefaultAcl))
            guards->accessAcl = inheritedAcl(std::move(*folderDefault));
    }

    StagedFile staged(folder, output, replace, agreed);
    staged.guards_ = std::move(guards);
    // Only the owner may open it until it is in place: the bytes may be a
    // restored file's. An unnamed file first, which a crash cannot leave.
    int fd;
    do {
        fd = ::openat(folder->fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        // Of use only where it can be given a name once its bytes are whole.
        staged.linkWay_ = linkWayOf(fd, folder->fd());
        if (staged.linkWay_ == LinkWay::None) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0) {
        staged.unnamed_ = true;
    } else {
        bool shortName = false;  // for an output whose name is near the length limit
        for (int attempt = 0;; ++attempt) {
            const std::string working = besideName(name, kWorkingInfix, shortName);
            do {
                fd = ::openat(folder->fd(), working.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            } while (fd < 0 && errno == EINTR);
            if (fd >= 0) {
                staged.working_ = working;
                break;
            }
            if (errno == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            if (errno == EEXIST && attempt < 100) continue;
            throw FileError(FileOp::Create, output, errno);
        }
    }
    staged.file_ = File::adopt(fd, output);
    staged.made_ = entryOf(fd, "").value_or(PathEntry{});
    return staged;
}

StagedFile::~StagedFile() { discard(); }

fs::path StagedFile::workingPath() const {
    return working_.empty() || !folder_ ? fs::path() : folder_->path() / working_;
}

std::optional<fs::path> StagedFile::discard() noexcept {
    if (inPlace_ || kept_ || !folder_) return std::nullopt;
    closeDiscarded(std::move(file_));  // an unnamed file is gone with its descriptor
    unnamed_ = false;
    if (working_.empty()) return std::nullopt;
    const std::string working = std::exchange(working_, {});
    // Only the file this run made goes: another program may have put
    // something else under the working name meanwhile.
    const auto there = entryOf(folder_->fd(), working.c_str());
    if (!there || !(*there == made_)) return std::nullopt;
    if (::unlinkat(folder_->fd(), working.c_str(), 0) == 0 || errno == ENOENT) return std::nullopt;
    try {
        return folder_->path() / working;
    } catch (...) {
        return std::nullopt;
    }
}

void StagedFile::finish() {
    if (!unnamed_) {
        file_.sync();
        return;
    }
    // Nobody can open a file that has no name: it takes its final mode, ACL
    // and attributes now, and one flush serves them and its bytes.
    applyGuards(FileOp::Write);
    if (::fsync(file_.descriptor()) != 0) throw FileError(FileOp::Sync, output_, errno);
    settled_ = true;
}

void StagedFile::checkStillReplaceable() const {
    const Found found = inspect(*folder_, name_, output_);
    if (replace_ == Replace::OnlyAgreed && found.entry.exists && !(found.entry == agreed_))
        throw FileError(FileOp::Rename, output_, EEXIST);
}

void StagedFile::giveName() {
    if (!unnamed_) return;
    bool shortName = false;
    for (int attempt = 0;; ++attempt) {
        const std::string working = besideName(name_, kWorkingInfix, shortName);
        if (linkUnnamed(file_.descriptor(), linkWay_, folder_->fd(), working) == 0) {
            working_ = working;
            unnamed_ = false;
            return;
        }
        if (errno == ENAMETOOLONG && !shortName) {
            shortName = true;
            continue;
        }
        if (errno == EEXIST && attempt < 100) continue;
        throw FileError(FileOp::Rename, output_, errno);
    }
}

void StagedFile::rename() {
    const int dir = folder_->fd();
    const bool onlyIfNothing = replace_ == Replace::OnlyAgreed && !entryOf(dir, name_.c_str());
    if (unnamed_ && onlyIfNothing) {
        // The link itself refuses a name that is there: nothing to race.
        if (linkUnnamed(file_.descriptor(), linkWay_, dir, name_) != 0)
            throw FileError(FileOp::Rename, output_, errno);
        unnamed_ = false;
    } else {
        giveName();
        const int rc = onlyIfNothing ? renameIfNothingThere(dir, working_, name_)
                                     : ::renameat(dir, working_.c_str(), dir, name_.c_str());
        if (rc != 0) throw FileError(FileOp::Rename, output_, errno);
        working_.clear();
    }
    inPlace_ = true;
}

void StagedFile::applyGuards(FileOp failure) {
    const int fd = file_.descriptor();
    const Guards& guards = *guards_;
    if (guards.fromEarlier && ::geteuid() == 0 && ::fchown(fd, guards.owner, guards.group) != 0 &&
        !refusedByFileSystem(errno))
        throw FileError(failure, output_, errno);
    // A file system without modes (FAT through FUSE says ENOSYS) keeps its own.
    if (::fchmod(fd, withinOpenness(guards.mode, guards.openAtMost)) != 0 && !refusedByFileSystem(errno))
        throw FileError(failure, output_, errno);
    // The ACL also sets the group bits (its mask); where it is refused the
    // mode above stands. A mode set after it lowers the mask, and with it
    // every named entry, to the limit.
    if (guards.accessAcl) {
        (void)::fsetxattr(fd, kAccessAcl, guards.accessAcl->data(), guards.accessAcl->size(), 0);
        struct stat now {};
        if (::fstat(fd, &now) == 0 &&
            withinOpenness(now.st_mode & 07777, guards.openAtMost) != (now.st_mode & 07777))
            (void)::fchmod(fd, withinOpenness(now.st_mode & 07777, guards.openAtMost));
    }
    for (const auto& [attribute, value] : guards.userAttributes)
        (void)::fsetxattr(fd, attribute.c_str(), value.data(), value.size(), 0);
}

void StagedFile::settle() {
    if (!settled_) {
        applyGuards(FileOp::InPlaceUnconfirmed);
        if (::fsync(file_.descriptor()) != 0) throw FileError(FileOp::InPlaceUnconfirmed, output_, errno);
    }
    try {
        file_.close();
    } catch (const FileError& error) {
        throw FileError(FileOp::InPlaceUnconfirmed, output_, error.errorCode());
    }
}

void StagedFile::putInPlace() {
    checkStillReplaceable();
    rename();
    settle();
}

void StagedFile::flushFolder() const {
    if (::fsync(folder_->fd()) != 0 && errno != EINVAL)
        throw FileError(FileOp::InPlaceUnconfirmed, output_, errno);
}

void commit(StagedFile& staged) {
    staged.finish();
    staged.putInPlace();
    staged.flushFolder();
}

PairOutcome commitPair(StagedFile& first, StagedFile& last) {
    first.checkStillReplaceable();
    last.checkStillReplaceable();
    const StagedFolder& folder = *first.folder_;
    const int dir = folder.fd();
    // Both new files are named before either output changes, so that
    // wherever a crash falls, every file of both pairs stands under a name
    // the tool looks for.
    first.giveName();
    last.giveName();
    const bool hadEarlier = entryOf(dir, first.name_.c_str()).has_value();
    Aside aside;
    if (hadEarlier) aside = keepAside(dir, first.name_, first.output_);
    try {
        // On a file system that does not keep the order of changes to a
        // folder, the new names and the earlier file's second name must be
        // on the disk before an output changes.
        flushNames(dir, first.output_);
        first.rename();
    } catch (FileError& error) {
        // Undoes keepAside. A second name may stay (it names the same
        // file); a moved file that cannot go back is the user's to move.
        if (hadEarlier && !aside.moved) {
            ::unlinkat(dir, aside.name.c_str(), 0);
        } else if (hadEarlier && ::renameat(dir, aside.name.c_str(), dir, first.name_.c_str()) != 0) {
            error.setMisplaced({folder.path() / aside.name, first.output_});
        }
        throw;
    }
    try {
        // And the new first file under its name before the last follows.
        flushNames(dir, first.output_);
        last.rename();
    } catch (FileError& error) {
        // First's earlier file goes back; where there was none, the new one goes.
        const bool undone = hadEarlier ? ::renameat(dir, aside.name.c_str(), dir, first.name_.c_str()) == 0
                                       : ::unlinkat(dir, first.name_.c_str(), 0) == 0;
        if (undone) {
            first.inPlace_ = false;
            first.file_ = File();
            (void)::fsync(dir);
        } else {
            // Each new file now matches only the other new one: nothing of
            // either pair may go before the user has chosen.
            last.kept_ = true;
            last.file_ = File();
            error.setSplitPair({first.output_, hadEarlier ? folder.path() / aside.name : fs::path(),
                                last.output_, last.workingPath()});
        }
        throw;
    }
    PairOutcome outcome;
    if (hadEarlier && ::unlinkat(dir, aside.name.c_str(), 0) != 0 && errno != ENOENT)
        outcome.earlierLeftBeside = folder.path() / aside.name;
    first.settle();
    last.settle();
    return outcome;
}

void discardOnFailure(std::initializer_list<StagedFile*> staged, const std::function<void()>& work) {
    try {
        work();
    } catch (FileError& error) {
        // The user must hear of a working file that stays: it may hold a
        // plain copy of what the run was given.
        for (StagedFile* file : staged)
            if (auto left = file->discard()) error.addLeftBehind(std::move(*left));
        throw;
    }
}

std::vector<fs::path> interruptedWritesBeside(const fs::path& output) {
    std::vector<fs::path> found;
    const std::string name = output.filename().string();
    std::error_code error;
    for (fs::directory_iterator it(parentDirectory(output), error), end; !error && it != end;
         it.increment(error)) {
        const std::string other = it->path().filename().string();
        for (const char* infix : {kWorkingInfix, kEarlierInfix})
            if (other.rfind(name + infix, 0) == 0) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool isWorkingFileOf(const fs::path& file, const fs::path& output) {
    return file.filename().string().rfind(output.filename().string() + kWorkingInfix, 0) == 0;
}

}  // namespace anshou
