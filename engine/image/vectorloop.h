// Loops over pixels that the compiler turns into vector code. At -O2 it only
// vectorises loops whose trip count is a known multiple of the vector width,
// so the body runs in blocks of a fixed length and the remainder one by one.
// The kernels are also built for AVX2 and pick that build at load time when
// the processor has it; integer results are the same on either path. The
// load-time choice runs before ThreadSanitizer's runtime is ready, so a
// thread-sanitized build keeps the default path only, and clang 14 names the
// chosen function so that other files cannot link it, so clang builds do too.
#pragma once

#include <cstdint>

#if defined(__SANITIZE_THREAD__)
#define VECTORLOOP_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VECTORLOOP_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VECTORLOOP_THREAD_SANITIZER)
#define PIXELKERNEL __attribute__((target_clones("avx2", "default")))
#else
#define PIXELKERNEL
#endif

// The promise that the iterations of the next loop are independent.
#if defined(__clang__)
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
