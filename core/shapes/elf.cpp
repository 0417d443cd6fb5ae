// SPDX-License-Identifier: MIT
#include "core/shapes/elf.hpp"

#include <vector>

namespace anshou::shapes {

// Judges whether decoded bytes hold together as an ELF file, from the identification through the
// header to the program and section tables. The magic, class and byte-order test also guards the
// full validation, which takes field widths and endianness from those two bytes. Header and
// program headers come from the prefix, while the section table takes one readAt. A broken rule
// ends the walk with DoesNotFit; table entries out of reach are skipped and do not count against
// the file.
bool AnnouncesElf(Bytes prefix) {
    return startsWith(prefix,
                      "\x7f"
                      "ELF") &&
           has(prefix, 4, 2) && (prefix[4] == 1 || prefix[4] == 2) && (prefix[5] == 1 || prefix[5] == 2);
}

Fit ValidateElf(DecodedFile& file) {
    const Bytes b = file.prefix();
    // 64 bytes is the longer, 64-bit header, so the unchecked dereferences in the lambdas below
    // stay in bounds for every header field of either class.
    if (!has(b, 0, 64)) return b.size() == file.size() ? Fit::DoesNotFit : Fit::CannotTell;
    if (!AnnouncesElf(b) || b[6] != 1) return Fit::DoesNotFit;
    // The identification's padding is zero.
    for (int i = 9; i < 16; ++i)
        if (b[i] != 0) return Fit::DoesNotFit;
    const bool wide = b[4] == 2, little = b[5] == 1;
    const auto u16 = [little](Bytes s, std::uint64_t at) { return *(little ? le16(s, at) : be16(s, at)); };
    const auto u32 = [little](Bytes s, std::uint64_t at) { return *(little ? le32(s, at) : be32(s, at)); };
    const auto u64 = [little](Bytes s, std::uint64_t at) { return *(little ? le64(s, at) : be64(s, at)); };
    const auto word = [&](Bytes s, std::uint64_t at) -> std::uint64_t {
        return wide ? u64(s, at) : u32(s, at);
    };
    const unsigned type = u16(b, 16);
    // Types 1 to 4 are relocatable, executable, shared and core files; values from 0xFE00 up are
    // reserved for systems and processors.
    if (type == 0 || (type > 4 && type < 0xFE00)) return Fit::DoesNotFit;
    if (u32(b, 20) != 1) return Fit::DoesNotFit;
    const std::uint64_t phoff = word(b, wide ? 32 : 28), shoff = word(b, wide ? 40 : 32);
    // Six 16-bit fields follow one another from here, ending at 64 or 52, the header size required
    // below.
    const std::uint64_t at = wide ? 52 : 40;
    const unsigned ehsize = u16(b, at), phentsize = u16(b, at + 2), phnum = u16(b, at + 4),
                   shentsize = u16(b, at + 6), shnum = u16(b, at + 8), shstrndx = u16(b, at + 10);
    if (ehsize != (wide ? 64u : 52u)) return Fit::DoesNotFit;
    if (phnum != 0 &&
        (phentsize != (wide ? 56u : 32u) || phoff + std::uint64_t(phnum) * phentsize > file.size()))
        return Fit::DoesNotFit;
    if (shnum != 0 &&
        (shentsize != (wide ? 64u : 40u) || shoff + std::uint64_t(shnum) * shentsize > file.size()))
        return Fit::DoesNotFit;
    // 0xFFFF is the escape value for a name-table index too large for this field.
    if (shnum != 0 && shstrndx >= shnum && shstrndx != 0xFFFF) return Fit::DoesNotFit;
    // Program headers: each segment lies inside the file, holds no more than
    // it takes in memory, and its alignment is a power of two that its file
    // offset and address agree on.
    for (unsigned i = 0; i < phnum; ++i) {
        const std::uint64_t h = phoff + std::uint64_t(i) * phentsize;
        if (!has(b, h, phentsize)) break;
        const std::uint64_t offset = word(b, h + (wide ? 8 : 4)), address = word(b, h + (wide ? 16 : 8)),
                            filesz = word(b, h + (wide ? 32 : 16)), memsz = word(b, h + (wide ? 40 : 20)),
                            align = word(b, h + (wide ? 48 : 28));
        const std::uint32_t ptype = u32(b, h);
        // A null entry is unused, so its other fields mean nothing.
        if (ptype == 0) continue;
        if (offset + filesz > file.size() || (ptype == 1 && memsz < filesz)) return Fit::DoesNotFit;
        // The unsigned difference may wrap, but a power of two divides 2^64, so the remainder
        // holds: offset 0x1000, address 0x401000 and alignment 0x1000 give 0.
        if (align > 1 && ((align & (align - 1)) || (ptype == 1 && (offset - address) % align != 0)))
            return Fit::DoesNotFit;
    }
    // Section headers, usually at the end: one small read. Each section of
    // content lies inside the file; the first header is all zeros.
    if (shnum != 0 && shnum <= 512) {
        // At most 512 entries of 64 bytes, 32 KiB, half of the extra read budget.
        std::vector<std::uint8_t> sections(std::uint64_t(shnum) * shentsize);
        // A short read skips these checks and the file still fits.
        if (file.readAt(shoff, sections) == sections.size()) {
            const Bytes s(sections);
            for (unsigned k = 0; k < shentsize; ++k)
                if (s[k] != 0) return Fit::DoesNotFit;
            for (unsigned i = 1; i < shnum; ++i) {
                const std::uint64_t h = std::uint64_t(i) * shentsize;
                const std::uint32_t stype = u32(s, h + 4);
                const std::uint64_t offset = word(s, h + (wide ? 24 : 16)),
                                    size = word(s, h + (wide ? 32 : 20));
                if (stype > 0x13 && stype < 0x60000000) return Fit::DoesNotFit;
                // A no-bits section takes no room in the file, so its size may reach past the end.
                if (stype != 8 /* no bits */ && stype != 0 && offset + size > file.size())
                    return Fit::DoesNotFit;
            }
        }
    }
    return Fit::Fits;
}

}  // namespace anshou::shapes
