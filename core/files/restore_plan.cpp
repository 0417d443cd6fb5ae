// SPDX-License-Identifier: MIT
#include "core/files/restore_plan.hpp"

#include "core/files/restore_target.hpp"

#include <cerrno>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace anshou {

namespace fs = std::filesystem;

namespace {

EntryFacts factsOf(const struct stat& status) {
    return {static_cast<mode_t>(status.st_mode & S_IFMT),
            static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::uint32_t>(status.st_mtim.tv_nsec),
            status.st_uid,
            static_cast<mode_t>(status.st_mode & 07777)};
}

std::string userName(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    for (int attempt = 0; attempt < 6; ++attempt) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found && found->pw_name ? std::string(found->pw_name) : std::string();
    }
    return {};
}

// The link's own text, as the link spells it.
fs::path linkTextAt(const fs::path& path, std::int64_t size) {
    std::string text(static_cast<std::size_t>(size > 0 ? size : 256), '\0');
    for (int attempt = 0; attempt < 6; ++attempt) {
        const ssize_t got = ::readlink(path.c_str(), text.data(), text.size());
        if (got < 0) return {};
        if (static_cast<std::size_t>(got) < text.size()) {
            text.resize(static_cast<std::size_t>(got));
            return fs::path(text);
        }
        text.resize(text.size() * 2);  // grown since it was looked at
    }
    return {};
}

// Group and others may read or write the restored file only where the file
// the user restores beside, or replaces, lets them.
mode_t opennessOf(const StandingEntry& standing) {
    return standing.seen().type == S_IFREG ? standing.seen().permissions : 0777;
}

}  // namespace

StandingEntry standingEntryAt(const fs::path& path) {
    StandingEntry standing;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return standing;
        throw FileError(FileOp::Inspect, path, errno);
    }
    standing.own = factsOf(status);
    standing.identity = PathEntry::at(path);
    if (S_ISREG(status.st_mode)) {
        standing.kind = StandingKind::File;
    } else if (S_ISDIR(status.st_mode)) {
        standing.kind = StandingKind::Folder;
    } else if (S_ISLNK(status.st_mode)) {
        standing.linkText = linkTextAt(path, status.st_size);
        struct stat leadsTo {};
        if (::stat(path.c_str(), &leadsTo) == 0) {
            standing.kind = StandingKind::Link;
            standing.linked = factsOf(leadsTo);
        } else if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) {
            standing.kind = StandingKind::DanglingLink;
        } else {
            throw FileError(FileOp::Inspect, path, errno);
        }
    } else {
        standing.kind = StandingKind::Other;
    }
    standing.ownerName = userName(standing.seen().owner);
    standing.ownedByUser = standing.seen().owner == ::geteuid();
    return standing;
}

RestorePlan PlanRestore(const fs::path& questionFile, const std::optional<AnswerKey>& key,
                        const FileTypeOracle& types, const RunControl& control) {
    RestorePlan plan;
    plan.key = key;
    plan.paths = ResolveRestorePaths(questionFile);
    plan.refusal = checkRestore(plan.paths, plan.key);
    if (plan.refusal == RestoreRefusal::NoEncodedFile) {
        // "Not found" only when it is not there; a folder that cannot be
        // searched says why instead.
        struct stat status {};
        if (::stat(plan.paths.encoded.c_str(), &status) != 0 && errno != ENOENT && errno != ENOTDIR)
            throw FileError(FileOp::Open, plan.paths.encoded, errno);
    }
    if (plan.refusal) return plan;

    struct stat encoded {};
    if (::stat(plan.paths.encoded.c_str(), &encoded) != 0)
        throw FileError(FileOp::Open, plan.paths.encoded, errno);
    plan.restoredSize = static_cast<std::int64_t>(encoded.st_size);

    plan.standing = standingEntryAt(plan.paths.target);
    // Only the entry the user is shown may be replaced.
    plan.paths.atTarget = plan.standing.identity;
    if (plan.standing.kind != StandingKind::None) {
        try {
            checkReplaceable(plan.paths.target);
        } catch (const FileError& refusal) {
            plan.replaceRefusal = refusal;
        }
        try {
            plan.besideName = FreeRestoreBesideName(plan.paths.target, control);
        } catch (const FileError& refusal) {
            plan.besideRefusal = refusal;
        }
    }
    control.checkStop();
    // Wrong answers still give a file of the right length: its start tells
    // whether it has the shape its name promises.
    plan.shape = CheckRestoredShape(plan.paths.encoded, plan.paths.target, *plan.key, types);
    return plan;
}

std::optional<fs::path> CarryOutRestore(const RestorePlan& plan, RestoreChoice choice,
                                        const RunControl& control) {
    if (plan.refusal || !plan.key) throw std::logic_error("a refused restoration was carried out");
    switch (choice) {
        case RestoreChoice::Cancel:
            return std::nullopt;
        case RestoreChoice::Replace: {
            // The user agreed to replace what the question showed, not
            // whatever stands there by now. What may never be replaced (a
            // folder, say) is told as such first.
            if (plan.standing.kind != StandingKind::None) checkReplaceable(plan.paths.target);
            if (!(standingEntryAt(plan.paths.target) == plan.standing))
                throw FileError(FileOp::Rename, plan.paths.target, EEXIST);
            RestoreFile(plan.paths, *plan.key, control, opennessOf(plan.standing));
            return plan.paths.target;
        }
        case RestoreChoice::Beside: {
            // Picked again where it is written: a name taken since the plan
            // is never written over (the run refuses one taken later still).
            RestorePaths paths = plan.paths;
            paths.target = FreeRestoreBesideName(plan.paths.target, control);
            paths.atTarget = PathEntry{};
            RestoreFile(paths, *plan.key, control, opennessOf(plan.standing));
            return paths.target;
        }
    }
    return std::nullopt;
}

}  // namespace anshou
