// SPDX-License-Identifier: MIT
#include "core/shapes/translations.hpp"

#include <algorithm>
#include <cctype>

namespace anshou::shapes {

namespace {

constexpr std::string_view kQmMagic{"\x3C\xB8\x64\x18\xCA\xEF\x9C\x95\xCD\x21\x1C\xBF\x60\xA1\xBD\xDD", 16};

// The messages: each a run of tagged fields up to its end tag. A
// translation is UTF-16 (its surrogates paired); the other texts are bytes.
bool messagesHold(Bytes m) {
    std::uint64_t at = 0;
    while (at < m.size()) {
        const std::uint8_t tag = m[at++];
        switch (tag) {
            case 1:  // the message's end
                break;
            case 5:  // an obsolete field of four bytes
                at += 4;
                break;
            case 3:
            case 6:
            case 7:
            case 8: {
                const auto length = be32(m, at);
                if (!length) return true;  // cut by the bytes read
                at += 4;
                if (*length == 0xFFFFFFFFu && tag == 3) break;  // no translation
                if (!has(m, at, *length)) return true;
                if (tag == 3) {
                    if (*length % 2) return false;
                    bool highPending = false;
                    for (std::uint64_t i = 0; i < *length; i += 2) {
                        const std::uint32_t unit = *be16(m, at + i);
                        const bool high = unit >= 0xD800 && unit <= 0xDBFF,
                                   low = unit >= 0xDC00 && unit <= 0xDFFF;
                        if (highPending != low) return false;
                        highPending = high;
                    }
                    if (highPending) return false;
                }
                at += *length;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

bool AnnouncesMo(Bytes prefix) {
    const auto magic = le32(prefix, 0);
    return magic && (*magic == 0x950412DE || *magic == 0xDE120495);
}

Fit ValidateMo(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 28)) return Fit::CannotTell;
    if (!AnnouncesMo(b)) return Fit::DoesNotFit;
    const bool little = *le32(b, 0) == 0x950412DE;
    const auto u32 = [little](Bytes s, std::uint64_t at) { return little ? le32(s, at) : be32(s, at); };
    const std::uint32_t revision = *u32(b, 4), count = *u32(b, 8), originals = *u32(b, 12),
                        translations = *u32(b, 16);
    if ((revision >> 16) > 1) return Fit::DoesNotFit;
    if (std::uint64_t(originals) + 8ull * count > file.size() ||
        std::uint64_t(translations) + 8ull * count > file.size())
        return Fit::DoesNotFit;
    bool checked = false;
    for (const std::uint32_t table : {originals, translations}) {
        Bytes previous;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto length = u32(b, table + 8ull * i), offset = u32(b, table + 8ull * i + 4);
            if (!length || !offset) break;
            if (std::uint64_t(*offset) + *length + 1 > file.size()) return Fit::DoesNotFit;
            if (!has(b, *offset, std::uint64_t(*length) + 1)) continue;
            if (b[*offset + *length] != 0) return Fit::DoesNotFit;  // each string ends in NUL
            const Bytes text = b.subspan(*offset, *length);
            // The originals are sorted, byte by byte, for the binary search.
            if (table == originals && !previous.empty() &&
                !std::lexicographical_compare(previous.begin(), previous.end(), text.begin(), text.end()))
                return Fit::DoesNotFit;
            if (table == originals) previous = text;
            checked = true;
        }
    }
    return checked ? Fit::Fits : Fit::CannotTell;
}

bool AnnouncesQm(Bytes prefix) { return startsWith(prefix, kQmMagic); }

Fit ValidateQm(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 16)) return Fit::CannotTell;
    if (!AnnouncesQm(b)) return Fit::DoesNotFit;
    std::uint64_t at = 16;
    bool checked = false;
    while (has(b, at, 5)) {
        const std::uint8_t tag = b[at];
        const std::uint32_t length = *be32(b, at + 1);
        // Contexts, hashes, messages, numerus rules, dependencies, language.
        if (tag != 0x2F && tag != 0x42 && tag != 0x69 && tag != 0x88 && tag != 0x96 && tag != 0xA7)
            return Fit::DoesNotFit;
        if (at + 5 + length > file.size()) return Fit::DoesNotFit;
        if (tag == 0x42) {
            // The hashes: pairs of hash and offset, ascending by hash.
            if (length % 8) return Fit::DoesNotFit;
            std::uint32_t previous = 0;
            for (std::uint64_t i = 0; i < length / 8 && has(b, at + 5 + 8 * i, 8); ++i) {
                const std::uint32_t hash = *be32(b, at + 5 + 8 * i);
                if (hash < previous) return Fit::DoesNotFit;
                previous = hash;
            }
        }
        const Bytes body = b.subspan(at + 5, std::min<std::uint64_t>(length, b.size() - at - 5));
        // The language is a locale name; the dependencies, other catalogues'
        // names in UTF-16, each after its length.
        if (tag == 0xA7)
            for (const std::uint8_t c : body)
                if (!std::isalnum(c) && c != '_' && c != '-' && c != '@' && c != '.') return Fit::DoesNotFit;
        if (tag == 0x96) {
            for (std::uint64_t d = 0; has(body, d, 4);) {
                const std::uint32_t nameLength = *be32(body, d);
                if (nameLength % 2 || d + 4 + nameLength > length) return Fit::DoesNotFit;
                for (std::uint64_t i = d + 4; i + 1 < d + 4 + nameLength && i + 1 < body.size(); i += 2)
                    if (body[i] != 0 || body[i + 1] < 0x20 || body[i + 1] > 0x7E) return Fit::DoesNotFit;
                d += 4 + nameLength;
            }
        }
        if (tag == 0x69) {
            const Bytes messages = b.subspan(at + 5, std::min<std::uint64_t>(length, b.size() - at - 5));
            if (!messagesHold(messages)) return Fit::DoesNotFit;
        }
        checked = true;
        at += 5 + length;
    }
    return checked ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
