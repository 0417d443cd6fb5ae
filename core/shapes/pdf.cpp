// SPDX-License-Identifier: MIT
#include "core/shapes/pdf.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/file_ends.hpp"
#include "core/shapes/inflate_check.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
// Readers look for the header this far in, and for the end marker this far
// from the end (a little more here, for files with bytes after it).
constexpr std::size_t kHeaderWindow = 1024, kEndRead = 2048;
// What is read at startxref: the table's start, or an xref stream whole.
constexpr std::size_t kXrefRead = 8 * 1024;
// How far back from "stream" its object's start is looked for.
constexpr std::size_t kDictionaryWindow = 4096;
// Writers that miscount an offset a little still make files readers open.
constexpr std::size_t kXrefDrift = 64;
constexpr int kEntriesChecked = 16;

std::size_t Find(Bytes b, std::string_view text, std::size_t from = 0) {
    if (from >= b.size()) return kNotFound;
    const auto it = std::search(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(),
                                std::boyer_moore_horspool_searcher(text.begin(), text.end()));
    return it == b.end() ? kNotFound : static_cast<std::size_t>(it - b.begin());
}

std::size_t FindLast(Bytes b, std::string_view text) {
    const auto it = std::find_end(b.begin(), b.end(), text.begin(), text.end());
    return it == b.end() ? kNotFound : static_cast<std::size_t>(it - b.begin());
}

bool IsWhite(std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsDelimiter(std::uint8_t c) {
    return IsWhite(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')';
}

std::size_t SkipWhite(Bytes b, std::size_t at) {
    while (at < b.size() && IsWhite(b[at])) ++at;
    return at;
}

std::optional<std::uint64_t> Number(Bytes b, std::size_t& at) {
    std::uint64_t value = 0;
    const std::size_t start = at;
    while (at < b.size() && IsDigit(b[at]) && at - start < 19) value = value * 10 + (b[at++] - '0');
    if (at == start) return std::nullopt;
    return value;
}

// Whether the bytes at at start an indirect object: "12 0 obj".
bool StartsObject(Bytes b, std::size_t at) {
    at = SkipWhite(b, at);
    if (!Number(b, at)) return false;
    at = SkipWhite(b, at);
    if (!Number(b, at)) return false;
    at = SkipWhite(b, at);
    return HasText(b, at, "obj");
}

// A stream's dictionary, as far as the check reads it.
struct StreamDictionary {
    bool flate = false;                   // its first filter is FlateDecode
    bool unknownFilter = false;           // a filter no reader knows
    std::optional<std::uint64_t> length;  // a direct /Length
};

// The standard filters, and their short names in inline images.
bool IsKnownFilter(std::string_view name) {
    for (const std::string_view known :
         {"ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode", "RunLengthDecode", "CCITTFaxDecode",
          "JBIG2Decode", "DCTDecode", "JPXDecode", "Crypt", "AHx", "A85", "LZW", "Fl", "RL", "CCF", "DCT"}) {
        if (name == known) return true;
    }
    return false;
}

// The names in a /Filter value ("/FlateDecode" or "[/A85 /Fl]"), as far as
// its end; a reference to another object names none here.
bool FiltersKnown(Bytes dict, std::size_t at) {
    const bool array = at < dict.size() && dict[at] == '[';
    if (array) at = SkipWhite(dict, at + 1);
    while (at < dict.size() && dict[at] == '/') {
        const std::size_t start = ++at;
        while (at < dict.size() && !IsDelimiter(dict[at])) ++at;
        const std::string_view name(reinterpret_cast<const char*>(dict.data() + start), at - start);
        if (!IsKnownFilter(name)) return false;
        if (!array) break;
        at = SkipWhite(dict, at);
    }
    return true;
}

std::size_t FindKey(Bytes dict, std::string_view key) {
    for (std::size_t at = Find(dict, key); at != kNotFound; at = Find(dict, key, at + 1)) {
        if (at + key.size() >= dict.size() || IsDelimiter(dict[at + key.size()])) return at + key.size();
    }
    return kNotFound;
}

StreamDictionary ReadDictionary(Bytes dict) {
    StreamDictionary d;
    std::size_t at = FindKey(dict, "/Filter");
    if (at != kNotFound) {
        at = SkipWhite(dict, at);
        d.unknownFilter = !FiltersKnown(dict, at);
        if (at < dict.size() && dict[at] == '[') at = SkipWhite(dict, at + 1);
        d.flate = HasText(dict, at, "/FlateDecode") && (at + 12 >= dict.size() || IsDelimiter(dict[at + 12]));
    }
    at = FindKey(dict, "/Length");
    if (at != kNotFound) {
        at = SkipWhite(dict, at);
        const auto length = Number(dict, at);
        // "/Length 12 0 R" names another object: not known here.
        std::size_t after = SkipWhite(dict, at);
        const bool indirect = Number(dict, after) && HasText(dict, SkipWhite(dict, after), "R");
        if (length && !indirect) d.length = length;
    }
    return d;
}

struct Judgement {
    bool broken = false;
    int checked = 0;
    std::uint64_t outputLeft = kInflateOutputCap;
};

// Inflates the stream whose data starts at dataStart, when it is zlib data.
// Returns where its data ends (for the scan to go on from).
std::size_t CheckStream(Bytes b, std::size_t dataStart, const StreamDictionary& d, Judgement& j) {
    if (!d.flate || !Has(b, dataStart, 2)) return dataStart;
    const std::uint8_t cmf = b[dataStart], flg = b[dataStart + 1];
    // Not zlib's header (some writers store raw deflate): not judged.
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20)) return dataStart;
    const std::size_t end =
        d.length ? static_cast<std::size_t>(std::min<std::uint64_t>(dataStart + *d.length, b.size()))
                 : b.size();
    if (end <= dataStart + 2) return dataStart;
    const InflateOutcome s = InflateRaw(b.subspan(dataStart + 2, end - dataStart - 2), j.outputLeft);
    j.outputLeft -= std::min(j.outputLeft, s.produced);
    if (s.end == InflateOutcome::End::DataError) j.broken = true;
    if (s.end != InflateOutcome::End::StreamEnd) return end;
    const std::size_t adler = dataStart + 2 + s.consumed;
    if (!Has(b, adler, 4)) return adler;
    if (Be32(b, adler) == s.adler32) {
        ++j.checked;
        return adler + 4;
    }
    // Writers that leave the Adler-32 out: the stream ends where its
    // Length says, or "endstream" follows at once.
    const bool noRoom = d.length && adler + 4 > dataStart + *d.length;
    if (!noRoom && !HasText(b, SkipWhite(b, adler), "endstream")) j.broken = true;
    return adler;
}

// Every "stream" keyword after a dictionary, in bytes.
void CheckStreams(Bytes b, Judgement& j) {
    for (std::size_t at = Find(b, "stream"); at != kNotFound && !j.broken && j.outputLeft > 0;
         at = Find(b, "stream", at + 1)) {
        if (at >= 3 && HasText(b, at - 3, "end")) continue;
        std::size_t dataStart = at + 6;
        if (HasText(b, dataStart, "\r\n")) dataStart += 2;
        else if (dataStart < b.size() && (b[dataStart] == '\n' || b[dataStart] == '\r')) dataStart += 1;
        else continue;
        std::size_t close = at;
        while (close > 0 && IsWhite(b[close - 1])) --close;
        if (close < 2 || b[close - 1] != '>' || b[close - 2] != '>') continue;
        const std::size_t windowStart = at > kDictionaryWindow ? at - kDictionaryWindow : 0;
        const std::size_t object = FindLast(b.subspan(windowStart, at - windowStart), "obj");
        if (object == kNotFound) continue;
        const Bytes dict = b.subspan(windowStart + object, at - windowStart - object);
        const StreamDictionary d = ReadDictionary(dict);
        if (d.unknownFilter) j.broken = true;
        const std::size_t end = CheckStream(b, dataStart, d, j);
        at = std::max(at, end > 0 ? end - 1 : 0);
    }
}

// A classic table's subsection header and first entries: "0 6", then
// "0000000000 65535 f\r\n" lines of twenty bytes (nineteen from some writers).
bool TableHolds(Bytes b, std::size_t at, Bytes prefix, std::uint64_t size) {
    at = SkipWhite(b, at + 4);
    if (HasText(b, at, "trailer")) return true;
    if (!Number(b, at)) return false;
    at = SkipWhite(b, at);
    const auto count = Number(b, at);
    if (!count) return false;
    at = SkipWhite(b, at);
    int objectsSeen = 0, objectsMissed = 0;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(*count, kEntriesChecked) && Has(b, at, 20); ++i) {
        std::size_t pos = at;
        const auto offset = Number(b, pos);
        if (!offset || pos - at != 10 || b[pos] != ' ') return false;
        ++pos;
        const std::size_t generation = pos;
        if (!Number(b, pos) || pos - generation != 5 || b[pos] != ' ') return false;
        const std::uint8_t kind = b[pos + 1];
        if (kind != 'n' && kind != 'f') return false;
        pos += 2;
        if (!IsWhite(b[pos])) return false;
        at = IsWhite(b[pos + 1]) ? pos + 2 : pos + 1;
        if (kind == 'n' && *offset > 0) {
            if (*offset >= size) return false;
            ++objectsSeen;
            if (*offset < prefix.size() && !StartsObject(prefix, static_cast<std::size_t>(*offset)))
                ++objectsMissed;
        }
    }
    // A writer's offsets may be a little off; most of them cannot be. Those
    // past the prefix count as found, so that a shorter prefix never finds more wrong.
    return objectsSeen < 2 || objectsMissed * 2 <= objectsSeen;
}

// The end of the file and what its startxref points at, read once.
struct End {
    std::vector<std::uint8_t> tailBuffer, xrefBuffer;
    Bytes tail, xref;
    bool hasPointer = false;  // startxref and its offset were found
    bool broken = false;      // the end breaks the format's rules
};

void ReadEnd(DecodedFile& file, End& end) {
    // Read: the end of the file, its startxref and %%EOF.
    end.tail = LastBytes(file, kEndRead, end.tailBuffer);
    if (end.tail.empty()) return;  // the read budget is spent: not judged
    const std::size_t keyword = FindLast(end.tail, "startxref");
    if (keyword == kNotFound) {
        // Readers find the end marker near the end, with the pointer before it.
        end.broken = true;
        return;
    }
    std::size_t at = SkipWhite(end.tail, keyword + 9);
    const auto offset = Number(end.tail, at);
    if (!offset || *offset >= file.size() || !HasText(end.tail, SkipWhite(end.tail, at), "%%EOF")) {
        end.broken = true;
        return;
    }
    // Read: the cross-reference table or stream that startxref names.
    end.xref = BytesAt(file, *offset, kXrefRead, end.xrefBuffer);
    // All of it, unless the read budget ran out: then it is not judged.
    end.hasPointer = end.xref.size() == std::min<std::uint64_t>(kXrefRead, file.size() - *offset);
}

// Whether what startxref names is a cross-reference table or stream.
bool XrefHolds(const End& end, Bytes prefix, std::uint64_t size) {
    const Bytes xref = end.xref;
    std::size_t at = SkipWhite(xref, 0);
    if (HasText(xref, at, "xref")) return TableHolds(xref, at, prefix, size);
    if (StartsObject(xref, at)) {
        const std::size_t streamAt = Find(xref, "stream");
        if (streamAt == kNotFound) return true;  // larger than the read
        const Bytes dict = xref.first(streamAt);
        if (FindKey(dict, "/XRef") == kNotFound) return false;
        std::size_t dataStart = streamAt + 6;
        if (HasText(xref, dataStart, "\r\n")) dataStart += 2;
        else if (dataStart < xref.size() && IsWhite(xref[dataStart])) dataStart += 1;
        // Cross-reference streams are never encrypted.
        Judgement j;
        CheckStream(xref, dataStart, ReadDictionary(dict), j);
        return !j.broken;
    }
    // A little off: the table may start a few bytes further on.
    const Bytes near = xref.first(std::min(xref.size(), kXrefDrift));
    const std::size_t table = Find(near, "xref");
    if (table != kNotFound) return TableHolds(xref, table, prefix, size);
    return Find(near, "obj") != kNotFound;
}

std::size_t HeaderAt(Bytes p) { return Find(p.first(std::min(p.size(), kHeaderWindow + 5)), "%PDF-"); }

}  // namespace

bool PdfAnnounces(std::span<const std::uint8_t> prefix) { return HasText(prefix, 0, "%PDF-"); }

Fit ValidatePdf(DecodedFile& file) {
    const Bytes p = file.prefix();
    if (p.size() < 8) return Fit::CannotTell;
    const std::size_t header = HeaderAt(p);
    if (header == kNotFound) {
        // Not in the prefix: it may still come later in the window readers search.
        const bool searchedAll = p.size() >= std::min<std::uint64_t>(file.size(), kHeaderWindow + 5);
        return searchedAll ? Fit::DoesNotFit : Fit::CannotTell;
    }
    // "%PDF-1.7": a version, digit dot digit.
    if (Has(p, header, 8) && !(IsDigit(p[header + 5]) && p[header + 6] == '.' && IsDigit(p[header + 7])))
        return Fit::DoesNotFit;
    End end;
    ReadEnd(file, end);
    if (end.broken) return Fit::DoesNotFit;
    // Offsets count from the file's start; bytes before the header shift them.
    if (header == 0 && end.hasPointer && !XrefHolds(end, p, file.size())) return Fit::DoesNotFit;
    // Encrypted streams are not zlib data until decrypted; the trailer that
    // says so is near the start, at the end or in the xref stream.
    const bool encrypted = Find(p, "/Encrypt") != kNotFound || Find(end.tail, "/Encrypt") != kNotFound ||
                           Find(end.xref, "/Encrypt") != kNotFound;
    if (encrypted) return Fit::Fits;
    Judgement j;
    CheckStreams(p, j);
    return j.broken ? Fit::DoesNotFit : Fit::Fits;
}

}  // namespace anshou::shapes
