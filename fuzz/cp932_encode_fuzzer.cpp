// SPDX-License-Identifier: MIT
// Code page 932 encoding of any UTF-16 text: the input's bytes, two at a time
// (little-endian), are the units; an odd last byte is left out.
//
// What must hold for every text, and why:
// - every unit gives one or two bytes, so the text gives between units and
//   2 * units bytes, and encode is appendUnit unit after unit;
// - a surrogate unit (paired or not) has no bytes of its own and gives '?';
// - one unit's bytes are a whole character: a single byte that is no lead
//   byte, or a lead byte and a trail byte. So decoding the encoded text gives
//   exactly one unit per unit, the same unit that decoding that unit's own
//   bytes gives;
// - a unit that does not come back is one the table maps to '?' or by best
//   fit (é to 'e'); what comes back encodes to the same bytes, so the key of
//   an answer does not change when the answer is read back, and it comes
//   back unchanged from a second round.

#include "core/cipher/cp932.hpp"
#include "fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace anshou;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);

    const std::string bytes = cp932::encode(text);
    FUZZ_CHECK(bytes.size() >= text.size());
    FUZZ_CHECK(bytes.size() <= 2 * text.size());

    const std::u16string back = cp932::decode(bytes);
    FUZZ_CHECK(back.size() == text.size());

    std::string unitBytes;
    std::string joined;
    std::size_t twoByteUnits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        unitBytes.clear();
        cp932::appendUnit(unitBytes, unit);
        FUZZ_CHECK(unitBytes.size() == 1 || unitBytes.size() == 2);
        if (unitBytes.size() == 2) ++twoByteUnits;
        if (unit >= 0xD800 && unit <= 0xDFFF) FUZZ_CHECK(unitBytes == "?");
        joined += unitBytes;

        const std::u16string alone = cp932::decode(unitBytes);
        FUZZ_CHECK(alone.size() == 1);
        FUZZ_CHECK(alone[0] == back[i]);
        FUZZ_CHECK(cp932::encode(alone) == unitBytes);
    }
    FUZZ_CHECK(joined == bytes);
    FUZZ_CHECK(bytes.size() == text.size() + twoByteUnits);

    FUZZ_CHECK(cp932::encode(back) == bytes);
    FUZZ_CHECK(cp932::decode(cp932::encode(back)) == back);
    return 0;
}
