// SPDX-License-Identifier: MIT
#pragma once
// A failed property stops the fuzzer with a message; libFuzzer then keeps the
// input that caused it. Unlike assert, it stays on in every build.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
