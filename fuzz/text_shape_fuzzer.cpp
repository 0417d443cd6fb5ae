// SPDX-License-Identifier: MIT
// The text rules of the restoration's shape check on any bytes: the decoded
// start of an encoded file is whatever its maker (or a wrong key) put there.
//
// What must hold for every input, and why:
// - nothing reads outside the bytes (the sanitizers see it);
// - what reads as text still does when cut shorter, down to two bytes (the
//   byte order mark of UTF-16): the check's block may end anywhere, inside a
//   character too, and a cut must never turn text into a false alarm;
// - a judgement by a name whose shape is text is exactly ReadsAsText, and a
//   name without an extension is never judged.

#include "fuzz/fuzz_check.hpp"
#include "core/files/shape_check.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace anshou;

namespace {

class TextOracle final : public FileTypeOracle {
public:
    NameShape shapeOfName(const std::filesystem::path&) const override { return NameShape::Text; }
    bool startFitsName(std::span<const std::uint8_t>, const std::filesystem::path&) const override {
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const bool text = ReadsAsText(bytes);
    if (text && size > 2) {
        FUZZ_CHECK(ReadsAsText(bytes.first(size - 1)));
        FUZZ_CHECK(ReadsAsText(bytes.first(2 + data[0] % (size - 1))));
    }
    const TextOracle oracle;
    const ShapeVerdict verdict = JudgeShape(bytes, "/d/a.txt", oracle);
    if (size == 0) FUZZ_CHECK(verdict == ShapeVerdict::NotChecked);
    else FUZZ_CHECK(verdict == (text ? ShapeVerdict::Fits : ShapeVerdict::Mismatch));
    FUZZ_CHECK(JudgeShape(bytes, "/d/README", oracle) == ShapeVerdict::NotChecked);
    return 0;
}
