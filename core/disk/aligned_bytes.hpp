// SPDX-License-Identifier: MIT
#pragma once
// Block buffers that start on a page boundary. The kernel copies file data
// into and out of such a buffer several times faster than into one a few
// bytes past a boundary, which is where an ordinary allocation of a large
// block lands.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace anshou {

inline constexpr std::size_t kPageAlignment = 4096;

struct AlignedDelete {
    void operator()(std::uint8_t* bytes) const noexcept {
        ::operator delete[](bytes, std::align_val_t{kPageAlignment});
    }
};
using AlignedBytes = std::unique_ptr<std::uint8_t[], AlignedDelete>;

// size bytes, not initialised, at a page boundary; throws std::bad_alloc.
inline AlignedBytes alignedBytes(std::size_t size) {
    return AlignedBytes(static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kPageAlignment})));
}

}  // namespace anshou
