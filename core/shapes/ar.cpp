// SPDX-License-Identifier: MIT
#include "core/shapes/ar.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/bzip2.hpp"
#include "core/shapes/file_ends.hpp"
#include "core/shapes/gzip.hpp"
#include "core/shapes/member_file.hpp"
#include "core/shapes/tar.hpp"
#include "core/shapes/xz.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::string_view kMagic = "!<arch>\n";
constexpr std::size_t kHeader = 60;
// Members whose headers lie past the prefix are followed this many times,
// one small read each.
constexpr int kHeaderReads = 4;

// A numeric field: digits (octal for the mode) left-aligned, then spaces;
// some writers leave the times and owners blank.
bool IsNumberField(Bytes field, char highestDigit, bool mayBeBlank) {
    std::size_t i = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= highestDigit) ++i;
    if (i == 0 && !mayBeBlank) return false;
    for (; i < field.size(); ++i) {
        if (field[i] != ' ') return false;
    }
    return true;
}

struct Member {
    std::string_view name;  // as written, trailing spaces and the GNU '/' removed
    std::uint64_t dataStart = 0, size = 0;
};

// The header's fields, or nothing when they break the format.
std::optional<Member> ReadHeader(Bytes h, std::uint64_t at) {
    if (h[58] != '`' || h[59] != '\n') return std::nullopt;
    for (std::size_t i = 0; i < 16; ++i) {
        if (h[i] < 0x20 || h[i] == 0x7F) return std::nullopt;  // no control characters in names
    }
    if (!IsNumberField(h.subspan(16, 12), '9', true) || !IsNumberField(h.subspan(28, 6), '9', true) ||
        !IsNumberField(h.subspan(34, 6), '9', true) || !IsNumberField(h.subspan(40, 8), '7', true) ||
        !IsNumberField(h.subspan(48, 10), '9', false))
        return std::nullopt;
    Member member;
    for (std::size_t i = 48; i < 58 && h[i] != ' '; ++i) member.size = member.size * 10 + (h[i] - '0');
    std::size_t nameLength = 16;
    while (nameLength > 0 && h[nameLength - 1] == ' ') --nameLength;
    if (nameLength > 1 && h[nameLength - 1] == '/') --nameLength;
    member.name = std::string_view(reinterpret_cast<const char*>(h.data()), nameLength);
    member.dataStart = at + kHeader;
    return member;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// A package's control and data archives, by their names' endings.
Fit ValidateNested(DecodedFile& file, const Member& member, std::string_view base) {
    MemberFile nested(file, member.dataStart, member.size);
    const std::string_view ending = member.name.substr(base.size());
    const Bytes start = nested.prefix();
    if (ending.empty()) return ValidateTar(nested);
    if (ending == ".gz") return ValidateGzip(nested);
    if (ending == ".xz") return ValidateXz(nested);
    if (ending == ".bz2") return ValidateBzip2(nested);
    // zstd: its magic only, no decoder here.
    if (ending == ".zst")
        return start.size() < 4                        ? Fit::CannotTell
               : HasText(start, 0, "\x28\xB5\x2F\xFD") ? Fit::Fits
                                                       : Fit::DoesNotFit;
    return Fit::CannotTell;
}

Fit Walk(DecodedFile& file, bool package) {
    const Bytes p = file.prefix();
    if (p.size() < kMagic.size()) return Fit::CannotTell;
    if (HasText(p, 0, "!<thin>\n")) return Fit::CannotTell;  // members kept outside, by name
    if (!HasText(p, 0, kMagic)) {
        // What systems install under a library's name: the linker's script
        // naming the real archives, or a lone object file.
        if (!package &&
            (HasText(p, 0, "/* GNU ld script") || HasText(p, 0, "INPUT") || HasText(p, 0, "GROUP") ||
             HasText(p, 0,
                     "\x7F"
                     "ELF") ||
             HasText(p, 0, "go object ")))
            return Fit::CannotTell;
        return Fit::DoesNotFit;
    }
    const std::uint64_t size = file.size();
    std::uint64_t at = kMagic.size();
    int index = 0, reads = 0;
    std::vector<std::uint8_t> buffer;
    while (at < size) {
        if (size - at < kHeader) return Fit::DoesNotFit;  // bytes after the last member that are no header
        Bytes h;
        if (Has(p, at, kHeader)) h = p.subspan(static_cast<std::size_t>(at), kHeader);
        else if (reads++ < kHeaderReads)
            h = BytesAt(file, at, kHeader, buffer);  // Read: a member header past the prefix.
        if (h.size() != kHeader) break;
        const auto member = ReadHeader(h, at);
        if (!member) return Fit::DoesNotFit;
        if (member->size > size - member->dataStart) return Fit::DoesNotFit;  // longer than the file
        if (package) {
            if (index == 0) {
                if (member->name != "debian-binary" || member->size < 4) return Fit::DoesNotFit;
                if (Has(p, member->dataStart, 2) && !HasText(p, member->dataStart, "2."))
                    return Fit::DoesNotFit;
            } else if (index <= 2) {
                const std::string_view base = index == 1 ? "control.tar" : "data.tar";
                // Members of the package's tool's own named "_..." may come between.
                if (StartsWith(member->name, "_")) --index;
                else if (!StartsWith(member->name, base) ||
                         ValidateNested(file, *member, base) == Fit::DoesNotFit)
                    return Fit::DoesNotFit;
            }
        }
        ++index;
        at = member->dataStart + member->size;
        if (at < size && (at & 1)) ++at;  // a padding byte after odd sizes
    }
    if (package && index < 3 && at >= size) return Fit::DoesNotFit;  // a package without its data
    return Fit::Fits;
}

}  // namespace

// A package announces itself as one, not as a plain ar archive.
bool ArAnnounces(std::span<const std::uint8_t> prefix) {
    return HasText(prefix, 0, kMagic) && !HasText(prefix, 8, "debian-binary");
}

bool DebAnnounces(std::span<const std::uint8_t> prefix) {
    return HasText(prefix, 0, kMagic) && HasText(prefix, 8, "debian-binary");
}

Fit ValidateAr(DecodedFile& file) { return Walk(file, false); }
Fit ValidateDeb(DecodedFile& file) { return Walk(file, true); }

}  // namespace anshou::shapes
