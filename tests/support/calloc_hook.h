// A calloc for test programs that check the engine's allocations: it passes
// every call on to the allocator in use (the sanitizer's when there is one,
// else the C library's), except that a test can make one call fail and can
// record the sizes asked for. It defines calloc itself, so exactly one source
// file of a test program includes it.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __interceptor_calloc(size_t count, size_t size) __attribute__((weak));

namespace calloc_hook {

// Calls to let through before the one that fails; -1: none fails.
inline std::atomic<int> passes{-1};
// Sizes (count x size) of the calls while recording is on, the first `capacity`.
constexpr int capacity = 64;
inline std::atomic<bool> recording{false};
inline std::atomic<int> recorded{0};
inline size_t sizes[capacity];

// The next `n` calls succeed, the one after fails, later ones succeed.
inline void fail_after(int n) { passes.store(n, std::memory_order_relaxed); }

inline void start_recording()
{
    recorded.store(0);
    recording.store(true);
}

inline void stop_recording() { recording.store(false); }

} // namespace calloc_hook

// Not instrumented for the thread sanitizer: the C library calls it while it
// starts a thread, before the sanitizer knows the thread.
extern "C" __attribute__((no_sanitize("thread"))) void* calloc(size_t count, size_t size)
{
    using namespace calloc_hook;
    const int left = passes.load(std::memory_order_relaxed);
    if (left >= 0) {
        passes.store(left - 1, std::memory_order_relaxed);
        if (left == 0)
            return nullptr;
    }
    if (recording.load(std::memory_order_relaxed)) {
        const int k = recorded.fetch_add(1, std::memory_order_relaxed);
        if (k < capacity)
            sizes[k] = count * size;
    }
    return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}
