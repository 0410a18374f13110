// present at 640 x 480 in every display format, in time per display pixel:
// straight conversion of a 640 x 480 frame, and a 320 x 240 frame doubled to
// 640 x 480 (doubling plus conversion). Runs on a headless stepped machine,
// so the frame-complete report costs nothing beyond the clock's bookkeeping.
// Report medians with --benchmark_repetitions=9 --benchmark_report_aggregates_only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "display/display.h"
#include "support/machine_harness.h"

#include "bench_pixels.h"

namespace {

using bench_pixels::perpixel;
using bench_pixels::picture;

// Boots a headless machine and sets up the display from a vmode.cfg.
bool setup(int32_t mode, int32_t bpp, uint8_t emulation)
{
    support::boot_machine(support::stepped_config());
    DisplayState = DisplayStateRecord{};
    EngineSettings = EngineSettingsRecord{};
    const auto cfg = std::filesystem::temp_directory_path() / ("bench_present_" + std::to_string(::getpid()) + ".cfg");
    {
        std::ofstream file(cfg, std::ios::binary);
        for (int32_t field : {mode, int32_t{640}, int32_t{480}, bpp})
            file.write(reinterpret_cast<const char*>(&field), 4);
        file.put(char(emulation));
    }
    support::ConsoleCapture quiet;
    const bool read = readvmode(cfg.c_str()) == 0;
    std::filesystem::remove(cfg);
    if (read)
        setupdisplay("bench");
    return read;
}

void BM_present(benchmark::State& state)
{
    const auto mode = int32_t(state.range(0));
    const auto bpp = int32_t(state.range(1));
    const auto emulation = uint8_t(state.range(2));
    if (!setup(mode, bpp, emulation)) {
        state.SkipWithError("no vmode.cfg");
        return;
    }
    const std::vector<uint32_t> frame = picture(size_t(DisplayState.width) * size_t(DisplayState.height), 7);
    for (auto _ : state) {
        present(const_cast<uint32_t*>(frame.data()));
        benchmark::ClobberMemory();
    }
    const int64_t display_pixels = int64_t{DisplayState.displaywidth} * DisplayState.displayheight;
    perpixel(state, display_pixels);
    shutdowndisplay();
}

// Arguments: VESA mode, bits per pixel, emulation.
BENCHMARK(BM_present)
    ->ArgNames({"mode", "bpp", "doubled"})
    ->Args({0x101, 8, 0})
    ->Args({0x110, 15, 0})
    ->Args({0x111, 16, 0})
    ->Args({0x112, 24, 0})
    ->Args({0x12B, 32, 0})
    ->Args({0x101, 8, 1})
    ->Args({0x110, 15, 1})
    ->Args({0x111, 16, 1})
    ->Args({0x112, 24, 1})
    ->Args({0x12B, 32, 1});

} // namespace

BENCHMARK_MAIN();
