// Loops over pixels that the compiler turns into vector code. At -O2 it only
// vectorises loops whose trip count is a known multiple of the vector width,
// so the body runs in blocks of a fixed length and the remainder one by one.
#pragma once

#include <cstdint>

#include "core/vectorpaths.h"

// The promise that the iterations of the next loop are independent (none in
// a scalar build, where there is nothing to vectorise for).
#if !VEDA_SSE2
#define INDEPENDENTSTEPS
#elif defined(__clang__)
#define INDEPENDENTSTEPS _Pragma("clang loop vectorize(assume_safety)")
#else
#define INDEPENDENTSTEPS _Pragma("GCC ivdep")
#endif

// Calls step(i) for every i from 0 to n - 1. The steps must not depend on
// each other (elementwise reads and writes, in place allowed): that is what
// INDEPENDENTSTEPS promises the compiler.
template <typename Step>
inline void vectorloop(int32_t n, Step step)
{
    constexpr int32_t block = 16;
    int32_t i = 0;
    for (; n - i >= block; i += block) {
        INDEPENDENTSTEPS
        for (int32_t j = 0; j < block; j++)
            step(i + j);
    }
    for (; i < n; i++)
        step(i);
}
