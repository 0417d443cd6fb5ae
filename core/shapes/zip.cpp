// SPDX-License-Identifier: MIT
#include "core/shapes/zip.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/file_ends.hpp"
#include "core/shapes/inflate_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::uint32_t kLocal = 0x04034b50, kCentral = 0x02014b50, kEnd = 0x06054b50,
                        kDescriptor = 0x08074b50, kZip64End = 0x06064b50, kZip64Locator = 0x07064b50,
                        kArchiveExtra = 0x08064b50, kDigitalSignature = 0x05054b50, kSpanned = 0x30304b50;
constexpr std::size_t kEndRecord = 22, kCentralHeader = 46, kLocalHeader = 30;
constexpr std::uint32_t kUnknown32 = 0xFFFFFFFF;
constexpr std::uint16_t kEncrypted = 1, kDataDescriptor = 8;
constexpr std::uint16_t kStored = 0, kDeflated = 8;

// The compression methods zip tools know (APPNOTE 4.4.5, and 99 for AES).
bool IsKnownMethod(std::uint16_t method) {
    return method <= 10 || method == 12 || method == 14 || (method >= 16 && method <= 20) ||
           (method >= 93 && method <= 99);
}
// The first look at the end: the end record, and for most archives the
// whole central directory before it.
constexpr std::size_t kEndRead = 16 * 1024;
// At most this much of a central directory that the end read missed.
constexpr std::size_t kCentralRead = 32 * 1024;

struct Entry {
    std::uint64_t localOffset = 0;
    std::uint32_t crc = 0;
    std::optional<std::uint64_t> compressed, uncompressed;
    std::uint16_t method = 0;
};

struct Directory {
    bool known = false;     // the end record was found and holds together
    bool complete = false;  // every entry was read
    std::uint64_t offset = 0, size = 0;
    std::vector<Entry> entries;  // by local offset
};

enum class Judged { Holds, Broken, Unknown };

// The zip64 extended information field of a header's extra data: the
// 64-bit values of the fields that hold 0xFFFFFFFF, in their fixed order.
std::optional<Bytes> Zip64Field(Bytes extra) {
    std::size_t at = 0;
    while (Has(extra, at, 4)) {
        const std::uint16_t id = Le16(extra, at), length = Le16(extra, at + 2);
        if (!Has(extra, at + 4, length)) return std::nullopt;
        if (id == 1) return extra.subspan(at + 4, length);
        at += 4 + length;
    }
    return std::nullopt;
}

// Walks the central directory in bytes (maybe only its start).
Judged ReadEntries(Bytes cd, bool whole, std::uint64_t count, Directory& dir) {
    std::size_t at = 0;
    while (dir.entries.size() < count && Has(cd, at, kCentralHeader)) {
        if (Le32(cd, at) != kCentral) return Judged::Broken;
        const std::size_t names = std::size_t{Le16(cd, at + 28)} + Le16(cd, at + 30) + Le16(cd, at + 32);
        if (!Has(cd, at + kCentralHeader, names)) break;
        Entry entry;
        entry.method = Le16(cd, at + 10);
        entry.crc = Le32(cd, at + 16);
        std::uint64_t compressed = Le32(cd, at + 20), uncompressed = Le32(cd, at + 24);
        std::uint64_t offset = Le32(cd, at + 42);
        const auto zip64 = Zip64Field(cd.subspan(at + kCentralHeader + Le16(cd, at + 28), Le16(cd, at + 30)));
        // The 64-bit values stand in the field's order for each field that holds 0xFFFFFFFF.
        std::size_t next = 0;
        bool resolved[3] = {true, true, true};
        std::uint64_t* fields[3] = {&uncompressed, &compressed, &offset};
        for (int i = 0; i < 3; ++i) {
            if (*fields[i] != kUnknown32) continue;
            if (!zip64 || !Has(*zip64, next, 8)) {
                resolved[i] = false;
                continue;
            }
            *fields[i] = Le64(*zip64, next);
            next += 8;
        }
        if (resolved[0] && resolved[1]) {
            entry.compressed = compressed;
            entry.uncompressed = uncompressed;
        }
        if (!resolved[2]) return Judged::Unknown;
        if (offset >= dir.offset) return Judged::Broken;  // a member inside the directory
        entry.localOffset = offset;
        dir.entries.push_back(entry);
        at += kCentralHeader + names;
    }
    if (!whole) return Judged::Holds;
    // All of it was read: exactly the entries the end record counts, and a
    // digital signature at most after them.
    if (dir.entries.size() != count) return Judged::Broken;
    if (Has(cd, at, 6) && Le32(cd, at) == kDigitalSignature) at += 6 + Le16(cd, at + 4);
    if (at != cd.size()) return Judged::Broken;
    dir.complete = true;
    return Judged::Holds;
}

struct EndRecord {
    std::uint64_t count = 0, cdOffset = 0, cdSize = 0;
};

// The end record at tail[at] (and its zip64 record before it): the
// directory it names when its fields hold together.
Judged ReadEndRecord(Bytes tail, std::uint64_t tailStart, std::size_t at, bool startsWithMember,
                     EndRecord& r) {
    const Bytes e = tail.subspan(at, kEndRecord);
    const std::uint64_t endOffset = tailStart + at;
    std::uint64_t disk = Le16(e, 4), cdDisk = Le16(e, 6), onDisk = Le16(e, 8), count = Le16(e, 10);
    std::uint64_t cdSize = Le32(e, 12), cdOffset = Le32(e, 16);
    std::uint64_t cdEnd = endOffset;
    if (at >= 20 && Le32(tail, at - 20) == kZip64Locator) {
        const std::uint64_t recordOffset = Le64(tail, at - 20 + 8);
        if (recordOffset < tailStart || recordOffset + 56 > endOffset - 20) return Judged::Unknown;
        const Bytes z = tail.subspan(static_cast<std::size_t>(recordOffset - tailStart), 56);
        if (Le32(z, 0) != kZip64End) return Judged::Broken;
        if (recordOffset + 12 + Le64(z, 4) != endOffset - 20) return Judged::Broken;
        disk = Le32(z, 16);
        cdDisk = Le32(z, 20);
        onDisk = Le64(z, 24);
        count = Le64(z, 32);
        cdSize = Le64(z, 40);
        cdOffset = Le64(z, 48);
        cdEnd = recordOffset;
    } else if (cdSize == kUnknown32 || cdOffset == kUnknown32) {
        return Judged::Broken;  // zip64 values without their locator
    }
    // The last part of a split archive starts amid a member, not with one.
    if (disk != 0 || cdDisk != 0) return startsWithMember ? Judged::Broken : Judged::Unknown;
    if (onDisk != count) return Judged::Broken;
    if (cdOffset > cdEnd || cdSize > cdEnd - cdOffset) return Judged::Broken;
    // Bytes put before an archive shift where its directory is, not its size.
    if (startsWithMember && cdSize != cdEnd - cdOffset) return Judged::Broken;
    r = {count, cdOffset, cdSize};
    return Judged::Holds;
}

// The end record, found in the last bytes, and the central directory it names.
Judged ReadDirectory(DecodedFile& file, bool startsWithMember, Directory& dir) {
    const std::uint64_t size = file.size();
    std::vector<std::uint8_t> endBuffer;
    // Read: the end of the archive, its end record and usually its central directory.
    const Bytes tail = LastBytes(file, kEndRead, endBuffer);
    const std::uint64_t tailStart = size - tail.size();
    // The record whose comment reaches the end; or, as readers accept, one
    // followed by a few stray bytes when all its fields hold together.
    bool signatureSeen = false;
    Judged found = Judged::Broken;
    EndRecord record;
    for (std::size_t i = tail.size() >= kEndRecord ? tail.size() - kEndRecord + 1 : 0; i-- > 0;) {
        if (Le32(tail, i) != kEnd) continue;
        signatureSeen = true;
        const std::size_t commentEnd = i + kEndRecord + Le16(tail, i + 20);
        if (commentEnd > tail.size()) continue;
        const Judged judged = ReadEndRecord(tail, tailStart, i, startsWithMember, record);
        if (commentEnd == tail.size() || judged == Judged::Holds) {
            found = judged;
            break;
        }
    }
    if (!signatureSeen) {
        // No comment can be longer than 65535 bytes.
        const bool sawAllPlaces = tail.size() == size || tail.size() >= kEndRecord + 0xFFFF;
        return sawAllPlaces ? Judged::Broken : Judged::Unknown;
    }
    if (found != Judged::Holds) return found;
    if (!startsWithMember) return Judged::Holds;  // its offsets may not count the bytes before it
    dir.known = true;
    dir.offset = record.cdOffset;
    dir.size = record.cdSize;

    std::vector<std::uint8_t> cdBuffer;
    Bytes cd;
    if (record.cdOffset >= tailStart) {
        cd = tail.subspan(static_cast<std::size_t>(record.cdOffset - tailStart), record.cdSize);
    } else {
        // Read: the start of a central directory the end read missed.
        cd =
            BytesAt(file, record.cdOffset,
                    static_cast<std::size_t>(std::min<std::uint64_t>(record.cdSize, kCentralRead)), cdBuffer);
    }
    const Judged entries = ReadEntries(cd, cd.size() == record.cdSize, record.count, dir);
    std::sort(dir.entries.begin(), dir.entries.end(),
              [](const Entry& a, const Entry& b) { return a.localOffset < b.localOffset; });
    return entries;
}

const Entry* FindEntry(const Directory& dir, std::uint64_t offset) {
    const auto it = std::lower_bound(dir.entries.begin(), dir.entries.end(), offset,
                                     [](const Entry& e, std::uint64_t o) { return e.localOffset < o; });
    return it != dir.entries.end() && it->localOffset == offset ? &*it : nullptr;
}

bool IsRecordSignature(std::uint32_t sig) {
    return sig == kLocal || sig == kCentral || sig == kArchiveExtra || sig == kDigitalSignature ||
           sig == kZip64End || sig == kEnd;
}

// What a member's data descriptor says; where the next header starts.
// The descriptor may or may not open with its signature, and holds 32- or
// 64-bit sizes: the layout that matches what the data gave is taken,
// preferring one that a known record follows.
std::optional<std::size_t> SkipDescriptor(Bytes p, std::size_t at, std::uint32_t crc,
                                          std::uint64_t compressed, std::uint64_t uncompressed, bool& cut) {
    std::optional<std::size_t> firstMatch;
    bool anyCut = false;
    for (const bool signature : {true, false}) {
        for (const bool wide : {false, true}) {
            const std::size_t start = at + (signature ? 4 : 0);
            const std::size_t length = 4 + (wide ? 16 : 8);
            if (!Has(p, start, length)) {
                anyCut = true;
                continue;
            }
            if (signature && Le32(p, at) != kDescriptor) continue;
            const std::uint64_t c = wide ? Le64(p, start + 4) : Le32(p, start + 4);
            const std::uint64_t u = wide ? Le64(p, start + 12) : Le32(p, start + 8);
            if (Le32(p, start) != crc || c != compressed ||
                u != (wide ? uncompressed : uncompressed & kUnknown32))
                continue;
            const std::size_t next = start + length;
            if (!Has(p, next, 4) || IsRecordSignature(Le32(p, next))) return next;
            if (!firstMatch) firstMatch = next;
        }
    }
    cut = !firstMatch && anyCut;
    return firstMatch;
}

// What may follow a member: a record, or (between the members and the
// directory) an APK signing block, which opens with its size.
bool IsRecordAt(Bytes next, std::uint64_t at, const Directory& dir) {
    const std::uint32_t sig = Le32(next, 0);
    if (sig == kCentral) return !dir.known || at == dir.offset;
    if (IsRecordSignature(sig)) return true;
    return dir.known && at < dir.offset && Has(next, 0, 8) && at + 8 + Le64(next, 0) == dir.offset;
}

// Whether a record starts where a member that runs past the prefix ends,
// as its stated size says: one small read.
bool RecordFollows(DecodedFile& file, const Directory& dir, std::uint64_t end) {
    if (end >= file.size()) return false;  // the end record must still come
    std::vector<std::uint8_t> buffer;
    // Read: the eight bytes after a member that the prefix cuts.
    const Bytes next = BytesAt(file, end, 8, buffer);
    if (next.size() < 8) return true;  // the budget is spent: not judged
    return IsRecordAt(next, end, dir);
}

struct Walk {
    bool broken = false;
    int membersChecked = 0;
};

// Walks the members from the start of the prefix; stops at the first thing
// it cannot follow (the prefix end, an unknown method with no size).
Walk WalkMembers(DecodedFile& file, const Directory& dir) {
    const Bytes p = file.prefix();
    Walk walk;
    std::uint64_t outputLeft = kInflateOutputCap;
    std::size_t at = 0;
    if (Has(p, 0, 8) && (Le32(p, 0) == kDescriptor || Le32(p, 0) == kSpanned) && Le32(p, 4) == kLocal) at = 4;
    auto broken = [&walk] {
        walk.broken = true;
        return walk;
    };
    // The walk stops at a member the prefix cuts; its stated size must
    // still lead to the next record.
    auto cutAt = [&](std::uint64_t end, std::uint16_t flags) {
        if (!(flags & kDataDescriptor) && !RecordFollows(file, dir, end)) walk.broken = true;
        return walk;
    };
    while (Has(p, at, 4)) {
        const std::uint32_t sig = Le32(p, at);
        if (sig != kLocal) {
            if (!Has(p, at, 8)) return IsRecordSignature(sig) ? walk : cutAt(at, 0);
            return IsRecordAt(p.subspan(at, 8), at, dir) ? walk : broken();
        }
        if (!Has(p, at, kLocalHeader)) return walk;
        const std::uint16_t flags = Le16(p, at + 6), method = Le16(p, at + 8);
        const std::uint16_t nameLength = Le16(p, at + 26), extraLength = Le16(p, at + 28);
        const std::uint64_t dataStart = at + kLocalHeader + nameLength + extraLength;
        if (dataStart > file.size()) return broken();
        if (!IsKnownMethod(method)) return broken();
        const Entry* entry = FindEntry(dir, at);
        if (entry && entry->method != method) return broken();
        std::optional<std::uint32_t> crc;
        std::optional<std::uint64_t> compressed, uncompressed;
        if (!(flags & kDataDescriptor)) {
            crc = Le32(p, at + 14);
            compressed = Le32(p, at + 18);
            uncompressed = Le32(p, at + 22);
            if (*compressed == kUnknown32 || *uncompressed == kUnknown32) {
                if (dataStart > p.size()) return walk;
                const auto zip64 = Zip64Field(p.subspan(at + kLocalHeader + nameLength, extraLength));
                if (!zip64 || zip64->size() < 16) return walk;
                uncompressed = Le64(*zip64, 0);
                compressed = Le64(*zip64, 8);
            }
            if (entry && (entry->crc != *crc || (entry->compressed && entry->compressed != compressed) ||
                          (entry->uncompressed && entry->uncompressed != uncompressed)))
                return broken();
        } else if (entry) {
            crc = entry->crc;
            compressed = entry->compressed;
            uncompressed = entry->uncompressed;
        }
        std::uint64_t dataEnd = 0;
        std::uint32_t gotCrc = 0;
        std::uint64_t gotSize = 0;
        if ((flags & kEncrypted) || (method != kStored && method != kDeflated)) {
            // Data the check cannot decode: stepped over when its length is known.
            if (!compressed || (flags & kDataDescriptor)) return walk;
            if (dataStart + *compressed > p.size()) return cutAt(dataStart + *compressed, flags);
            at = static_cast<std::size_t>(dataStart + *compressed);
            continue;
        } else if (method == kStored) {
            if (!compressed) return walk;
            if (dataStart + *compressed > p.size()) return cutAt(dataStart + *compressed, flags);
            dataEnd = dataStart + *compressed;
            gotCrc = Crc32(p.subspan(dataStart, *compressed));
            gotSize = *compressed;
        } else {
            if (dataStart >= p.size()) return walk;
            const std::uint64_t regionEnd =
                compressed ? std::min<std::uint64_t>(dataStart + *compressed, p.size()) : p.size();
            const InflateOutcome stream = InflateRaw(p.subspan(dataStart, regionEnd - dataStart), outputLeft);
            switch (stream.end) {
                case InflateOutcome::End::DataError:
                    return broken();
                case InflateOutcome::End::Capped:
                    return compressed && dataStart + *compressed > p.size()
                               ? cutAt(dataStart + *compressed, flags)
                               : walk;
                case InflateOutcome::End::InputCut:
                    if (!compressed) return walk;
                    // Its stored bytes all there, yet the stream goes on: a wrong length.
                    if (dataStart + *compressed <= p.size()) return broken();
                    return cutAt(dataStart + *compressed, flags);
                case InflateOutcome::End::StreamEnd:
                    break;
            }
            outputLeft -= stream.produced;
            if (compressed && stream.consumed != *compressed) return broken();
            dataEnd = dataStart + stream.consumed;
            gotCrc = stream.crc32;
            gotSize = stream.produced;
        }
        if ((crc && *crc != gotCrc) || (uncompressed && *uncompressed != gotSize)) return broken();
        ++walk.membersChecked;
        at = static_cast<std::size_t>(dataEnd);
        if (flags & kDataDescriptor) {
            bool cut = false;
            const auto next = SkipDescriptor(p, at, gotCrc, dataEnd - dataStart, gotSize, cut);
            if (!next) return cut ? walk : broken();
            at = *next;
        }
    }
    return walk;
}

}  // namespace

namespace {

bool IsZipStart(Bytes prefix) {
    if (!Has(prefix, 0, 4)) return false;
    const std::uint32_t sig = Le32(prefix, 0);
    if (sig == kLocal) return true;
    if (sig == kEnd) return prefix.size() >= kEndRecord;  // an empty archive
    return (sig == kSpanned || sig == kDescriptor) && Has(prefix, 4, 4) && Le32(prefix, 4) == kLocal;
}

// The first member's name, and its first bytes when it is stored.
struct FirstMember {
    std::string_view name, stored;
};
FirstMember ReadFirstMember(Bytes p) {
    if (!IsZipStart(p)) return {};
    const std::size_t at = Le32(p, 0) == kLocal ? 0 : 4;
    if (!Has(p, at, kLocalHeader) || Le32(p, at) != kLocal) return {};
    const std::size_t nameLength = Le16(p, at + 26), extraLength = Le16(p, at + 28);
    if (!Has(p, at + kLocalHeader, nameLength)) return {};
    FirstMember first;
    first.name = std::string_view(reinterpret_cast<const char*>(p.data() + at + kLocalHeader), nameLength);
    const std::size_t data = at + kLocalHeader + nameLength + extraLength;
    if (Le16(p, at + 8) == kStored && data <= p.size())
        first.stored = std::string_view(reinterpret_cast<const char*>(p.data() + data),
                                        std::min<std::size_t>(p.size() - data, Le32(p, at + 18)));
    return first;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

}  // namespace

// The kinds built on zip show themselves by their first member: office
// documents by their content types or relations, OpenDocument and EPUB by
// a stored "mimetype", Java archives by their manifest, Android packages by theirs.
bool OfficeOpenXmlAnnounces(std::span<const std::uint8_t> prefix) {
    const std::string_view name = ReadFirstMember(prefix).name;
    return name == "[Content_Types].xml" || StartsWith(name, "_rels/") || StartsWith(name, "docProps/") ||
           StartsWith(name, "word/") || StartsWith(name, "xl/") || StartsWith(name, "ppt/");
}
bool OpenDocumentAnnounces(std::span<const std::uint8_t> prefix) {
    const FirstMember first = ReadFirstMember(prefix);
    return first.name == "mimetype" && (StartsWith(first.stored, "application/vnd.oasis.opendocument") ||
                                        StartsWith(first.stored, "application/vnd.sun.xml"));
}
bool EpubAnnounces(std::span<const std::uint8_t> prefix) {
    const FirstMember first = ReadFirstMember(prefix);
    return first.name == "mimetype" && StartsWith(first.stored, "application/epub+zip");
}
bool JarAnnounces(std::span<const std::uint8_t> prefix) {
    return StartsWith(ReadFirstMember(prefix).name, "META-INF/");
}
bool ApkAnnounces(std::span<const std::uint8_t> prefix) {
    return ReadFirstMember(prefix).name == "AndroidManifest.xml";
}

// Any other zip: a file that shows one of the kinds above is that kind.
bool ZipAnnounces(std::span<const std::uint8_t> prefix) {
    return IsZipStart(prefix) && !OfficeOpenXmlAnnounces(prefix) && !OpenDocumentAnnounces(prefix) &&
           !EpubAnnounces(prefix) && !JarAnnounces(prefix) && !ApkAnnounces(prefix);
}

Fit ValidateZip(DecodedFile& file) {
    const Bytes p = file.prefix();
    if (p.size() < 4) return Fit::CannotTell;
    Directory dir;
    if (!IsZipStart(p)) {
        // A self-extracting program, or other bytes before the archive: its
        // offsets are not this check's to follow, but its end record must be
        // there (and found, unless a program comes first).
        const Judged end = ReadDirectory(file, false, dir);
        const bool program = HasText(p, 0, "MZ") || HasText(p, 0, "#!") ||
                             HasText(p, 0,
                                     "\x7F"
                                     "ELF");
        if (end == Judged::Broken || (end == Judged::Unknown && !program)) return Fit::DoesNotFit;
        return Fit::CannotTell;
    }
    if (ReadDirectory(file, true, dir) == Judged::Broken) return Fit::DoesNotFit;
    const Walk walk = WalkMembers(file, dir);
    if (walk.broken) return Fit::DoesNotFit;
    return walk.membersChecked > 0 || dir.known ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
