// SPDX-License-Identifier: MIT
// Prints how fast text is converted: cp932_bench [megabytes of text, default 64].

#include "core/cipher/cp932.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// Times one encode of a large generated text, then one decode of the bytes that encode gave, and
// prints both rates. The decode figure therefore covers the encoder's output only, never damaged
// byte sequences.
int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    // Japanese text with ASCII, half-width katakana, best-fit and unmappable units.
    const std::u16string sample = u"answer 漢字かなカナｶﾅ～〜é¥\t😀한";
    std::u16string text;
    // Units take two bytes each, so the default 64 gives 33,554,432 units. The loop below fills up
    // to this capacity with whole samples, so the text may end a little short of it.
    text.reserve(megabytes * 1024 * 1024 / 2);
    while (text.size() + sample.size() <= text.capacity()) text += sample;

    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };

    const auto encodeStart = Clock::now();
    const std::string bytes = anshou::cp932::encode(text);
    const double encodeSeconds = seconds(encodeStart);

    const auto decodeStart = Clock::now();
    const std::u16string back = anshou::cp932::decode(bytes);
    const double decodeSeconds = seconds(decodeStart);

    const double units = static_cast<double>(text.size());
    std::printf("encode: %.0f million UTF-16 units/s (%zu units -> %zu bytes in %.3f s)\n",
                units / encodeSeconds / 1e6, text.size(), bytes.size(), encodeSeconds);
    // MB here means a million bytes, while the argument counts units of 1024 * 1024.
    std::printf("decode: %.0f MB/s (%zu bytes -> %zu units in %.3f s)\n",
                static_cast<double>(bytes.size()) / decodeSeconds / 1e6, bytes.size(), back.size(),
                decodeSeconds);
    return 0;
}
