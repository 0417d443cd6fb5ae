// SPDX-License-Identifier: MIT
#include "core/shapes/bytecode.hpp"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <vector>

namespace anshou::shapes {

bool AnnouncesJavaClass(Bytes prefix) { return startsWith(prefix, "\xCA\xFE\xBA\xBE"); }

Fit ValidateJavaClass(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 10)) return Fit::CannotTell;
    if (!AnnouncesJavaClass(b)) return Fit::DoesNotFit;
    const unsigned major = *be16(b, 6), count = *be16(b, 8);
    if (major < 45 || major > 80 || count == 0) return Fit::DoesNotFit;
    // The constant pool: each entry's tag and size, then the indices that
    // entries give, which must name entries of the right kind.
    std::vector<std::uint8_t> tags(count, 0);
    std::vector<std::pair<unsigned, unsigned>> references;  // (index, kind wanted: 7 class, 1 text, 0 any)
    std::uint64_t at = 10;
    unsigned index = 1;
    bool cut = false;
    while (index < count) {
        if (!has(b, at, 3)) {
            cut = true;
            break;
        }
        const std::uint8_t tag = b[at];
        std::uint64_t size = 0;
        switch (tag) {
            case 1: {
                const unsigned length = *be16(b, at + 1);
                size = 3 + length;
                if (!has(b, at, size)) {
                    cut = true;
                    break;
                }
                // Modified UTF-8 never holds a zero byte or a byte from 0xF0 up.
                for (unsigned i = 0; i < length; ++i)
                    if (b[at + 3 + i] == 0 || b[at + 3 + i] >= 0xF0) return Fit::DoesNotFit;
                break;
            }
            case 3:
            case 4:
                size = 5;
                break;
            case 5:
            case 6:
                size = 9;
                break;
            case 7:
            case 8:
            case 16:
            case 19:
            case 20:
                size = 3;
                break;
            case 9:
            case 10:
            case 11:
            case 12:
            case 17:
            case 18:
                size = 5;
                break;
            case 15:
                size = 4;
                break;
            default:
                return Fit::DoesNotFit;
        }
        if (cut || !has(b, at, size)) {
            cut = true;
            break;
        }
        if (tag == 7 || tag == 8 || tag == 16 || tag == 19 || tag == 20)
            references.push_back({*be16(b, at + 1), 1});
        if (tag == 9 || tag == 10 || tag == 11) references.push_back({*be16(b, at + 1), 7});
        if (tag == 9 || tag == 10 || tag == 11 || tag == 12 || tag == 17 || tag == 18)
            references.push_back({*be16(b, at + 3), tag == 12 ? 1u : 0u});
        if (tag == 12) references.push_back({*be16(b, at + 1), 1});
        if (tag == 15 && (b[at + 1] < 1 || b[at + 1] > 9)) return Fit::DoesNotFit;
        tags[index] = tag;
        index += (tag == 5 || tag == 6) ? 2 : 1;
        at += size;
    }
    for (const auto& [target, kind] : references) {
        if (target == 0 || target >= count) return Fit::DoesNotFit;
        if (kind != 0 && tags[target] != 0 && tags[target] != kind) return Fit::DoesNotFit;
    }
    if (!cut && has(b, at, 6)) {
        const unsigned self = *be16(b, at + 2), super = *be16(b, at + 4);
        if (self == 0 || self >= count || tags[self] != 7) return Fit::DoesNotFit;
        if (super >= count || (super != 0 && tags[super] != 7)) return Fit::DoesNotFit;
    }
    return Fit::Fits;
}

namespace {

// The interpreter versions whose code objects the walk knows: the magic
// number and whether the code object has the later (3.11 on) layout.
struct PycVersion {
    unsigned magic;
    bool later;
    // The opcodes that compiled code of that version holds, where known.
    const std::bitset<256>* opcodes;
};

// Python 3.11's opcodes, as its dis.opmap lists them; the inline caches are 0.
const std::bitset<256> kOpcodes311 = [] {
    std::bitset<256> set;
    for (const int op :
         {0,   1,   2,   9,   10,  11,  12,  15,  25,  30,  31,  32,  33,  35,  36,  37,  49,  50,  51,
          52,  53,  54,  60,  61,  68,  69,  70,  71,  74,  75,  82,  83,  84,  85,  86,  87,  88,  89,
          90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108,
          109, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 128, 129, 130,
          131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 142, 144, 145, 146, 147, 148, 149, 151, 152,
          155, 156, 157, 160, 162, 163, 164, 165, 166, 171, 172, 173, 174, 175, 176})
        set.set(op);
    return set;
}();

const PycVersion kPycVersions[] = {{3413, false, nullptr},     {3425, false, nullptr}, {3439, false, nullptr},
                                   {3495, true, &kOpcodes311}, {3531, true, nullptr},  {3571, true, nullptr}};

// Strict UTF-8, with the surrogates that marshal writes for lone ones.
bool isUtf8(Bytes text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = text[i];
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((text[i + k] & 0xC0) != 0x80) return false;
        if (lead == 0xE0 && text[i + 1] < 0xA0) return false;
        if (lead == 0xF0 && text[i + 1] < 0x90) return false;
        if (lead == 0xF4 && text[i + 1] > 0x8F) return false;
        i += length;
    }
    return true;
}

const PycVersion* pycVersion(Bytes prefix) {
    const auto magic = le16(prefix, 0);
    if (!magic || !has(prefix, 2, 2) || prefix[2] != '\r' || prefix[3] != '\n') return nullptr;
    for (const PycVersion& version : kPycVersions)
        if (version.magic == *magic) return &version;
    return nullptr;
}

enum class Walk { Ok, Broken, Cut, TooDeep };

// A walk over marshalled objects, as the interpreter reads them back.
class Marshal {
public:
    Marshal(Bytes bytes, std::uint64_t at, std::uint64_t fileSize, const PycVersion& version)
        : b_(bytes), at_(at), fileSize_(fileSize), later_(version.later), opcodes_(version.opcodes) {}

    Walk object(int depth) {
        if (depth > 64) return Walk::TooDeep;
        if (at_ >= b_.size()) return Walk::Cut;
        const std::uint8_t code = b_[at_++];
        const bool referenced = code & 0x80;
        if (referenced) ++refs_;
        switch (code & 0x7F) {
            case 'N':
            case 'F':
            case 'T':
            case 'S':
            case '.':
                return Walk::Ok;
            case 'i':
                return skip(4);
            case 'g':
                return skip(8);
            case 'y':
                return skip(16);
            case 'l': {
                std::int32_t digits;
                if (!int32(digits)) return Walk::Cut;
                const std::uint64_t n =
                    digits < 0 ? std::uint64_t(-std::int64_t(digits)) : std::uint64_t(digits);
                if (at_ + 2 * n > fileSize_) return Walk::Broken;
                for (std::uint64_t i = 0; i < n; ++i) {
                    const auto digit = le16(b_, at_);
                    if (!digit) return Walk::Cut;
                    if (*digit >= 1u << 15) return Walk::Broken;
                    at_ += 2;
                }
                return Walk::Ok;
            }
            case 's':
                return sized(Text::Bytes, false);
            case 't':
            case 'u':
                return sized(Text::Utf8, false);
            case 'a':
            case 'A':
                return sized(Text::Ascii, false);
            case 'z':
            case 'Z':
                return sized(Text::Ascii, true);
            case '(':
            case '[':
            case '<':
            case '>': {
                std::int32_t n;
                if (!int32(n)) return Walk::Cut;
                // Every item takes at least a byte.
                if (n < 0 || std::uint64_t(n) > fileSize_ - std::min(at_, fileSize_)) return Walk::Broken;
                return items(std::uint32_t(n), depth);
            }
            case ')': {
                if (at_ >= b_.size()) return Walk::Cut;
                return items(b_[at_++], depth);
            }
            case '{':
                for (;;) {
                    if (at_ >= b_.size()) return Walk::Cut;
                    if (b_[at_] == '0') {
                        ++at_;
                        return Walk::Ok;
                    }
                    for (int k = 0; k < 2; ++k)
                        if (const Walk w = object(depth + 1); w != Walk::Ok) return w;
                }
            case 'r': {
                std::int32_t index;
                if (!int32(index)) return Walk::Cut;
                return index >= 0 && std::uint32_t(index) < refs_ ? Walk::Ok : Walk::Broken;
            }
            case 'c':
                return codeObject(depth);
            default:
                return Walk::Broken;
        }
    }

private:
    bool int32(std::int32_t& value) {
        const auto v = le32(b_, at_);
        if (!v) return false;
        at_ += 4;
        value = static_cast<std::int32_t>(*v);
        return true;
    }
    Walk skip(std::uint64_t n) {
        if (!has(b_, at_, n)) return Walk::Cut;
        at_ += n;
        return Walk::Ok;
    }
    enum class Text { Bytes, Utf8, Ascii };
    Walk sized(Text text, bool shortLength) {
        std::uint64_t n;
        if (shortLength) {
            if (at_ >= b_.size()) return Walk::Cut;
            n = b_[at_++];
        } else {
            std::int32_t length;
            if (!int32(length)) return Walk::Cut;
            if (length < 0) return Walk::Broken;
            n = std::uint64_t(length);
        }
        if (!has(b_, at_, n)) return at_ + n > fileSize_ ? Walk::Broken : Walk::Cut;
        const Bytes data = b_.subspan(at_, n);
        if (text == Text::Ascii)
            for (const std::uint8_t c : data)
                if (c >= 0x80) return Walk::Broken;
        if (text == Text::Utf8 && !isUtf8(data)) return Walk::Broken;
        lastBytes_ = data;
        at_ += n;
        return Walk::Ok;
    }
    Walk items(std::uint32_t n, int depth) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (const Walk w = object(depth + 1); w != Walk::Ok) return w;
        return Walk::Ok;
    }
    Walk codeObject(int depth) {
        const int numbers = later_ ? 5 : 6;
        for (int i = 0; i < numbers; ++i) {
            std::int32_t value;
            if (!int32(value)) return Walk::Cut;
            if (value < 0 && i < numbers - 1) return Walk::Broken;  // counts and sizes
        }
        // The bytecode, then the constants, names and the rest, then the
        // first line's number and one last table.
        lastBytes_ = {};
        if (const Walk w = object(depth + 1); w != Walk::Ok) return w;
        // The bytecode: two-byte units, each opening with a known opcode.
        if (lastBytes_.size() % 2) return Walk::Broken;
        if (opcodes_ != nullptr)
            for (std::size_t i = 0; i < lastBytes_.size(); i += 2)
                if (!opcodes_->test(lastBytes_[i])) return Walk::Broken;
        for (int i = 1; i < 8; ++i)
            if (const Walk w = object(depth + 1); w != Walk::Ok) return w;
        std::int32_t line;
        if (!int32(line)) return Walk::Cut;
        if (line < 0) return Walk::Broken;
        const int after = later_ ? 2 : 1;
        for (int i = 0; i < after; ++i)
            if (const Walk w = object(depth + 1); w != Walk::Ok) return w;
        return Walk::Ok;
    }

    Bytes b_;
    std::uint64_t at_;
    std::uint64_t fileSize_;
    bool later_;
    const std::bitset<256>* opcodes_;
    std::uint32_t refs_ = 0;
    Bytes lastBytes_;  // the data of the last bytes object read
};

}  // namespace

namespace {

// The magic numbers of the released interpreters since 3.0, by their final
// releases; the walk knows the code objects of 3.8 on.
constexpr unsigned kReleasedMagic[] = {3131, 3151, 3180, 3230, 3310, 3350, 3351, 3379,
                                       3394, 3413, 3425, 3439, 3495, 3531, 3571};

}  // namespace

bool AnnouncesPyc(Bytes prefix) {
    const auto magic = le16(prefix, 0);
    return magic && *magic >= 3000 && *magic < 4000 && has(prefix, 2, 2) && prefix[2] == '\r' &&
           prefix[3] == '\n';
}

Fit ValidatePyc(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 17)) return Fit::CannotTell;
    // Python 2's files, 62211 and near, are of another layout.
    if (b[2] == '\r' && b[3] == '\n' && *le16(b, 0) >= 20000) return Fit::CannotTell;
    if (!AnnouncesPyc(b)) return Fit::DoesNotFit;
    // Versions the walk does not know are judged by nothing more; a number
    // between released ones belongs to no interpreter but a test build.
    const PycVersion* version = pycVersion(b);
    if (version == nullptr) {
        const unsigned magic = *le16(b, 0);
        const bool released = std::find(std::begin(kReleasedMagic), std::end(kReleasedMagic), magic) !=
                              std::end(kReleasedMagic);
        return released || magic > kReleasedMagic[std::size(kReleasedMagic) - 1] ? Fit::CannotTell
                                                                                 : Fit::DoesNotFit;
    }
    const std::uint32_t flags = *le32(b, 4);
    if (flags > 3 || flags == 2) return Fit::DoesNotFit;
    if ((b[16] & 0x7F) != 'c') return Fit::DoesNotFit;
    Marshal walk(b, 16, file.size(), *version);
    switch (walk.object(0)) {
        case Walk::Ok:
        case Walk::Cut:
            return Fit::Fits;
        case Walk::TooDeep:
            return Fit::CannotTell;
        case Walk::Broken:
            return Fit::DoesNotFit;
    }
    return Fit::CannotTell;
}

}  // namespace anshou::shapes
