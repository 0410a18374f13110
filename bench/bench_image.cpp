// The whole-frame 2D operations, in time per pixel: crossfade of a 320 x 240
// frame, scaling 320 x 200 to 320 x 240 (per destination pixel) and the keyed
// overlay (per frame pixel). Report medians with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "image/effects.h"
#include "image/tables.h"

#include "bench_pixels.h"

namespace {

using bench_pixels::perpixel;
using bench_pixels::picture;

void BM_crossfade(benchmark::State& state)
{
    constexpr int32_t n = 320 * 240;
    // Built before the loop so that the table set-up stays out of the measured time.
    buildtables();
    const std::vector<uint32_t> first = picture(n, 1), second = picture(n, 2);
    std::vector<uint32_t> destination(n);
    int32_t amount = 0;
    for (auto _ : state) {
        crossfade(first.data(), second.data(), destination.data(), n, amount);
        // The step 37 is odd, so the amounts run 0, 37, ..., 222, 3 (259 & 255) and pass through
        // all 256 levels before one repeats.
        amount = (amount + 37) & 255;
        // Letting the pointer escape and then clobbering memory makes the compiler treat the
        // pixels as read, so it cannot drop the writes.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    perpixel(state, n);
}
BENCHMARK(BM_crossfade);

void BM_scaleimage(benchmark::State& state)
{
    const std::vector<uint32_t> source = picture(320 * 200, 3);
    std::vector<uint32_t> destination(320 * 240);
    for (auto _ : state) {
        scaleimage(source.data(), destination.data(), 320, 200, 320, 240);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    perpixel(state, 320 * 240);
}
BENCHMARK(BM_scaleimage);

void BM_overlay(benchmark::State& state)
{
    const std::vector<uint32_t> source = picture(320 * 240, 4);
    // Filled once and not restored between iterations, so each overlay works on what the earlier
    // ones left.
    std::vector<uint32_t> frame = picture(320 * 240, 5);
    int32_t shift = -128;
    for (auto _ : state) {
        overlay(source.data(), frame.data(), shift);
        // Sweeps -128 to 128 inclusive, 257 values, then starts again at -128.
        shift = shift == 128 ? -128 : shift + 1;
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    perpixel(state, overlaywidth * overlayheight);
}
BENCHMARK(BM_overlay);

} // namespace

BENCHMARK_MAIN();
