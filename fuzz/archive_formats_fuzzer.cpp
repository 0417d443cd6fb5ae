// SPDX-License-Identifier: MIT
// Every archive validator (gzip, zip, tar, xz, bzip2, 7z, ar, .deb, PDF) on
// any bytes: the start of a decoded file is whatever its maker (or a wrong
// key) put there, and its lengths and offsets point anywhere.
//
// What must hold for every input, and why:
// - nothing reads outside the bytes, leaks or overflows (the sanitizers see it);
// - the reads beyond the prefix stay within the budget;
// - a file judged to fit when all of it is in the prefix is not judged
//   broken when the prefix ends earlier: the prefix may end anywhere in a
//   right file, and a cut must never become a false alarm.

#include "fuzz/fuzz_check.hpp"
#include "core/shapes/archive_formats.hpp"
#include "tests/support/memory_decoded_file.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace anshou;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const shapes::Format& format : shapes::ArchiveFormats()) {
        (void)format.announces(bytes);
        testing::MemoryDecodedFile whole(bytes, size);
        const shapes::Fit fit = format.validate(whole);
        FUZZ_CHECK(whole.extraBytesRead() <= shapes::kExtraReadBytes);
        if (size < 2) continue;
        for (const std::size_t cut : {size / 2, size - 1, std::size_t{1} + data[0] % (size - 1)}) {
            testing::MemoryDecodedFile shorter(bytes, cut);
            const shapes::Fit cutFit = format.validate(shorter);
            FUZZ_CHECK(!(fit == shapes::Fit::Fits && cutFit == shapes::Fit::DoesNotFit));
        }
    }
    return 0;
}
