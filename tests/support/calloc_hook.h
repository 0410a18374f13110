// A calloc for test programs that check the engine's allocations: it passes
// every call on to the allocator in use (the sanitizer's when there is one,
// else the C library's), except that a test can make one call fail and can
// record the sizes asked for. It defines calloc itself, so exactly one source
// file of a test program includes it.
#pragma once

#include <cstddef>

extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __interceptor_calloc(size_t count, size_t size) __attribute__((weak));

namespace calloc_hook {

// The counters are shared with threads that allocate, and calloc may run
// before the thread sanitizer knows its thread, so they are reached through
// the compiler's atomic built-ins, which a function not instrumented for the
// sanitizer leaves uninstrumented too (std::atomic's members would not be).

// Calls to let through before the one that fails; -1: none fails.
inline int passes = -1;
// Sizes (count x size) of the calls while recording is on, the first `capacity`.
constexpr int capacity = 64;
inline bool recording = false;
inline int recorded = 0;
inline size_t sizes[capacity];

// The next `n` calls succeed, the one after fails, later ones succeed.
inline void fail_after(int n) { __atomic_store_n(&passes, n, __ATOMIC_RELAXED); }

inline void start_recording()
{
    __atomic_store_n(&recorded, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&recording, true, __ATOMIC_SEQ_CST);
}

inline void stop_recording() { __atomic_store_n(&recording, false, __ATOMIC_SEQ_CST); }

// How many calls were recorded (more than `capacity` when some were not kept).
inline int recorded_count() { return __atomic_load_n(&recorded, __ATOMIC_SEQ_CST); }

} // namespace calloc_hook

// Not instrumented for the thread sanitizer: the C library calls it while it
// starts a thread, before the sanitizer knows the thread.
extern "C" __attribute__((no_sanitize("thread"))) void* calloc(size_t count, size_t size)
{
    using namespace calloc_hook;
    const int left = __atomic_load_n(&passes, __ATOMIC_RELAXED);
    if (left >= 0) {
        __atomic_store_n(&passes, left - 1, __ATOMIC_RELAXED);
        if (left == 0)
            return nullptr;
    }
    if (__atomic_load_n(&recording, __ATOMIC_RELAXED)) {
        const int k = __atomic_fetch_add(&recorded, 1, __ATOMIC_RELAXED);
        if (k < capacity)
            sizes[k] = count * size;
    }
    return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}
