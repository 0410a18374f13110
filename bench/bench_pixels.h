// Shared pieces of the per-pixel benchmarks: deterministic picture content
// and a counter that reports time per pixel.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_pixels {

// 0x00RRGGBB-ish words from a linear congruential sequence; about one pixel
// in eight has a zero colour byte, so keyed operations see both outcomes.
inline std::vector<uint32_t> picture(size_t pixels, uint32_t seed)
{
    std::vector<uint32_t> p(pixels);
    uint32_t state = seed;
    for (uint32_t& pixel : p) {
        state = state * 1664525u + 1013904223u;
        pixel = state >> 8;
    }
    return p;
}

// Reports "time_per_pixel": the iteration rate over `pixels`, inverted.
inline void perpixel(benchmark::State& state, int64_t pixels)
{
    state.counters["time_per_pixel"] = benchmark::Counter(
        static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace bench_pixels
