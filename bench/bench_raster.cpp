// The span fillers and the sprite in time per pixel drawn, on long spans: a
// full-frame quad seen in perspective (two triangles, depth 100 at the bottom
// to 400 at the top, about one texel per pixel, the light levels varying
// across it) and a sprite covering the whole frame, at 320 x 200 and
// 640 x 480. Report medians with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "image/tables.h"
#include "raster/raster.h"

#include "bench_pixels.h"

namespace {

using bench_pixels::perpixel;
using bench_pixels::picture;

void setsize(const benchmark::State& state)
{
    DisplayState.width = static_cast<int32_t>(state.range(0));
    DisplayState.height = static_cast<int32_t>(state.range(1));
}

// Corner i of the quad: screen corner (sx, sy) in {0, 1}, lit between levels
// 64 and 200.
void quadcorner(int i, int sx, int sy)
{
    const float w = static_cast<float>(DisplayState.width), h = static_cast<float>(DisplayState.height);
    FaceSetup.x[i] = sx * w;
    FaceSetup.y[i] = sy * h;
    FaceSetup.z[i] = sy ? 100.0f : 400.0f;
    FaceSetup.u[i] = sx * w * 65536.0f; // about one texel per pixel
    FaceSetup.v[i] = sy * h * 65536.0f;
    FaceSetup.red[i] = (sx ? 200.0f : 64.0f) * 65536.0f;
    FaceSetup.green[i] = (sy ? 180.0f : 70.0f) * 65536.0f;
    FaceSetup.blue[i] = ((sx ^ sy) ? 150.0f : 90.0f) * 65536.0f;
}

using Filler = void (*)(Image32, Image32);

void drawquad(Filler fill, Image32 frame, Image32 texture)
{
    quadcorner(0, 0, 0);
    quadcorner(1, 1, 0);
    quadcorner(2, 1, 1);
    fill(frame, texture);
    quadcorner(0, 0, 0);
    quadcorner(1, 1, 1);
    quadcorner(2, 0, 1);
    fill(frame, texture);
}

void benchfiller(benchmark::State& state, Filler fill)
{
    buildtables();
    setsize(state);
    const size_t pixels = static_cast<size_t>(DisplayState.width) * DisplayState.height;
    std::vector<uint32_t> texture = picture(65536, 1);
    std::vector<uint32_t> frame(pixels, 0xDEADBEEF);
    drawquad(fill, frame.data(), texture.data());
    int64_t drawn = 0;
    for (uint32_t p : frame) drawn += p != 0xDEADBEEF;
    for (auto _ : state) {
        drawquad(fill, frame.data(), texture.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    perpixel(state, drawn);
}

void BM_face_persp(benchmark::State& state) { benchfiller(state, face_persp); }
void BM_face_lit(benchmark::State& state) { benchfiller(state, face_lit); }
void BM_face_glass(benchmark::State& state) { benchfiller(state, face_glass); }
BENCHMARK(BM_face_persp)->Args({320, 200})->Args({640, 480});
BENCHMARK(BM_face_lit)->Args({320, 200})->Args({640, 480});
BENCHMARK(BM_face_glass)->Args({320, 200})->Args({640, 480});

void BM_drawsprite(benchmark::State& state)
{
    setsize(state);
    const int32_t w = DisplayState.width, h = DisplayState.height;
    std::vector<uint32_t> image = picture(65536, 2);
    std::vector<uint32_t> frame = picture(static_cast<size_t>(w) * h, 3);
    for (auto _ : state) {
        drawsprite(image.data(), frame.data(), 0.5f * w, 0.5f * h, static_cast<float>(w), static_cast<float>(h));
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    perpixel(state, int64_t{w} * h);
}
BENCHMARK(BM_drawsprite)->Args({320, 200})->Args({640, 480});

} // namespace

BENCHMARK_MAIN();
