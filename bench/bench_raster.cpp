// The span fillers and the sprite in time per pixel drawn, on long spans: a
// full-frame quad seen in perspective (two triangles, depth 100 at the bottom
// to 400 at the top, about one texel per pixel, the light levels varying
// across it) and a sprite covering the whole frame, at 320 x 200 and
// 640 x 480. Report medians with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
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

// The shape of a real scene frame: many small faces (about 24 pixels each,
// a few pixels per span) scattered over a 320 x 240 frame in no texture
// order, each with one of nine textures, at varying depths and light levels.
// Reported per face drawn.
void BM_small_faces(benchmark::State& state, Filler fill)
{
    buildtables();
    DisplayState.width = 320;
    DisplayState.height = 240;
    std::vector<std::vector<uint32_t>> textures;
    for (uint32_t t = 0; t < 9; ++t) textures.push_back(picture(65536, 10 + t));
    std::vector<uint32_t> frame(320 * 240, 0);
    struct Face {
        FaceSetupRecord setup;
        uint32_t* texture;
    };
    std::vector<Face> faces(4000);
    uint32_t seed = 99;
    auto unit = [&] { // 0 to 1
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (Face& face : faces) {
        FaceSetupRecord& f = face.setup;
        const float cx = unit() * 320.0f, cy = unit() * 240.0f, z = 50.0f + unit() * 400.0f;
        const float u0 = unit() * 256.0f, v0 = unit() * 256.0f, texels = 2.0f + unit() * 20.0f;
        for (int i = 0; i < 3; ++i) {
            const float a = 2.0944f * static_cast<float>(i) + unit();
            f.x[i] = cx + 4.0f * std::cos(a);
            f.y[i] = cy + 4.0f * std::sin(a);
            f.z[i] = z * (0.9f + 0.2f * unit());
            f.u[i] = (u0 + texels * std::cos(a)) * 65536.0f;
            f.v[i] = (v0 + texels * std::sin(a)) * 65536.0f;
            f.red[i] = unit() * 255.0f * 65536.0f;
            f.green[i] = unit() * 255.0f * 65536.0f;
            f.blue[i] = unit() * 255.0f * 65536.0f;
        }
        face.texture = textures[seed % 9].data();
    }
    for (auto _ : state) {
        for (const Face& face : faces) {
            FaceSetup = face.setup;
            fill(frame.data(), face.texture);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["time_per_face"] = benchmark::Counter(static_cast<double>(faces.size()),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_small_faces, face_lit, face_lit);
BENCHMARK_CAPTURE(BM_small_faces, face_persp, face_persp);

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
