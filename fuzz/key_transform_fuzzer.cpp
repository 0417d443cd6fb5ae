// SPDX-License-Identifier: MIT
// The answer key and the transform on any answers and any data.
//
// Input: two bytes n (little-endian), one byte s, then n UTF-16 units of
// answer text (little-endian, cut short at the end of the input), then the
// data. s picks the key position a second, piecewise transform starts at.
//
// What must hold, and why:
// - the key is the code page 932 bytes of the answers; no answers, no key;
// - byte i of the transformed data differs from byte i of the data by
//   exactly key byte (i mod key length): unchanged where that key byte is 0,
//   changed everywhere else;
// - transforming again with the same key gives the data back;
// - the in-memory transform done in pieces of any lengths, carrying the key
//   position from piece to piece, equals the transform done at once from the
//   same position;
// - the file transform writes the same bytes as the in-memory one and
//   restores the data from them, into new empty files.

#include "core/cipher/answer_key.hpp"
#include "core/cipher/cp932.hpp"
#include "core/disk/file_io.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/scratch_file.hpp"
#include "core/cipher/transform.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace anshou;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes transformFileOf(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const AnswerKey& key) {
    File in = File::open(source, File::Mode::Read);
    std::filesystem::remove(destination);
    File out = File::open(destination, File::Mode::CreateNew);
    FUZZ_CHECK(out.size() == 0);
    TransformFile(in, out, key);
    out.close();
    in.close();
    return readWhole(destination);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t wantUnits = input[0] | input[1] << 8;
    const std::uint8_t startChoice = input[2];
    std::span<const std::uint8_t> rest(input + 3, size - 3);

    std::u16string answers(std::min(wantUnits, rest.size() / 2), u'\0');
    for (std::size_t i = 0; i < answers.size(); ++i)
        answers[i] = static_cast<char16_t>(rest[2 * i] | rest[2 * i + 1] << 8);
    const Bytes data(rest.begin() + 2 * answers.size(), rest.end());

    const std::optional<AnswerKey> key = BuildAnswerKey(answers);
    FUZZ_CHECK(key.has_value() == !answers.empty());
    if (!key) return 0;
    const std::string keyBytes = cp932::encode(answers);
    FUZZ_CHECK(key->size() == keyBytes.size());
    FUZZ_CHECK(std::equal(key->bytes().begin(), key->bytes().end(),
                          reinterpret_cast<const std::uint8_t*>(keyBytes.data())));
    const std::size_t n = key->size();

    // The difference being the key byte means: unchanged exactly where it is 0.
    Bytes once = data;
    FUZZ_CHECK(transformBlock(once, *key, 0) == data.size() % n);
    for (std::size_t i = 0; i < data.size(); ++i) FUZZ_CHECK((once[i] ^ data[i]) == (*key)[i % n]);
    Bytes twice = once;
    transformBlock(twice, *key, 0);
    FUZZ_CHECK(twice == data);

    const std::size_t start = startChoice % n;
    Bytes whole = data;
    const std::size_t end = transformBlock(whole, *key, start);
    FUZZ_CHECK(end == (start + data.size()) % n);
    for (std::size_t i = 0; i < data.size(); ++i) FUZZ_CHECK((whole[i] ^ data[i]) == (*key)[(start + i) % n]);
    const KeyPattern pattern(*key);
    FUZZ_CHECK(pattern.keySize() == n);
    // Piece lengths come from the data itself, so the fuzzer steers them.
    Bytes pieces = data;
    std::size_t phase = start;
    for (std::size_t offset = 0; offset < pieces.size();) {
        std::size_t length = std::min<std::size_t>(data[offset] * 67 % 1031, pieces.size() - offset);
        if (length == 0) {
            FUZZ_CHECK(pattern.apply({}, phase) == phase);  // an empty piece keeps the position
            length = 1;
        }
        const std::size_t next = pattern.apply(std::span(pieces).subspan(offset, length), phase);
        FUZZ_CHECK(next == (phase + length) % n);
        phase = next;
        offset += length;
    }
    FUZZ_CHECK(phase == end);
    FUZZ_CHECK(pieces == whole);

    const auto& dir = fuzz::scratchDir();
    fuzz::writeScratchFile(dir / "data", data);
    FUZZ_CHECK(transformFileOf(dir / "data", dir / "data.qu1", *key) == once);
    FUZZ_CHECK(transformFileOf(dir / "data.qu1", dir / "restored", *key) == data);
    return 0;
}
