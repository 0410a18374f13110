// The 3D pipeline per frame: addobject3d of one object of 20,000 points and
// 20,000 faces lit by 4 omnilights in mode 5, about half its faces turned
// away (time per point, everything included, at each vector width of the
// point loops), sortlist3d over 40,000 faces, and the draw dispatch over them
// without the fillers. Report medians with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pipeline/pipeline.h"
#include "pipeline/pointkernels.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

constexpr int32_t rings = 100, segments = 200; // 20,000 points
constexpr int32_t listfaces = 40000, listpoints = 40000, listobjs = 260;

// Render lists over plain storage, so the benchmark needs no machine.
struct Lists {
    std::vector<float> points[10];
    std::vector<int32_t> faces[5];
    std::vector<Image32> images = std::vector<Image32>(listobjs);
    std::vector<uint32_t> images2 = std::vector<uint32_t>(listobjs);
    std::vector<int32_t> first = std::vector<int32_t>(listobjs), end = std::vector<int32_t>(listobjs);
    std::vector<uint8_t> modes = std::vector<uint8_t>(listobjs + 1);

    Lists()
    {
        float** p[10] = {&sx, &sy, &sz, &au, &av, &tu, &tv, &lr, &lg, &lb};
        for (int a = 0; a < 10; a++) {
            points[a].assign(listpoints, 0.0f);
            *p[a] = points[a].data();
        }
        int32_t** f[5] = {&pa, &pb, &pc, &depthkey, &order};
        for (int a = 0; a < 5; a++) {
            faces[a].assign(listfaces, 0);
            *f[a] = faces[a].data();
        }
        image = images.data();
        image2 = images2.data();
        firstface = first.data();
        endface = end.data();
        mode = modes.data();
        maxnumfaces = listfaces;
        maxnumpoints = listpoints;
        maxnumobjs = listobjs;
        EngineSettings.listsready = 1;
    }
};

// A sphere of radius 1000 around the origin, one triangle per grid cell
// (19,800) and 200 more at the first ring, with outward normals.
struct Sphere {
    std::vector<int32_t> a, b, c;
    std::vector<float> x, y, z, nx, ny, nz, u, v;

    Sphere()
    {
        const float pi = 3.14159265f;
        for (int32_t r = 0; r < rings; r++) {
            const float theta = pi * (static_cast<float>(r) + 0.5f) / rings;
            for (int32_t s = 0; s < segments; s++) {
                const float phi = 2.0f * pi * static_cast<float>(s) / segments;
                const float dx = std::sin(theta) * std::cos(phi), dy = std::cos(theta),
                            dz = std::sin(theta) * std::sin(phi);
                x.push_back(1000.0f * dx);
                y.push_back(1000.0f * dy);
                z.push_back(1000.0f * dz);
                nx.push_back(8257536.0f * dx);
                ny.push_back(8257536.0f * dy);
                nz.push_back(8257536.0f * dz);
                u.push_back(static_cast<float>(s) * 65536.0f);
                v.push_back(static_cast<float>(r) * 65536.0f);
            }
        }
        auto at = [](int32_t r, int32_t s) { return r * segments + (s % segments); };
        auto face = [&](int32_t i, int32_t j, int32_t k) {
            a.push_back(i);
            b.push_back(j);
            c.push_back(k);
        };
        for (int32_t r = 0; r + 1 < rings; r++)
            for (int32_t s = 0; s < segments; s++)
                face(at(r, s), at(r + 1, s), at(r + 1, s + 1));
        for (int32_t s = 0; s < segments; s++)
            face(at(0, s), at(1, s + 1), at(0, s + 1));

        SceneObject& object = objects[0];
        std::memset(&object, 0, sizeof object);
        object.numfaces = static_cast<int32_t>(a.size());
        object.numpoints = static_cast<int32_t>(x.size());
        object.pa = a.data();
        object.pb = b.data();
        object.pc = c.data();
        object.x = x.data();
        object.y = y.data();
        object.z = z.data();
        object.nx = nx.data();
        object.ny = ny.data();
        object.nz = nz.data();
        object.tu = u.data();
        object.tv = v.data();
        numobjects = 1;
    }
};

// The camera 20,000 units from the sphere's centre, so that nearly half of
// its faces turn away; four lights around it.
void setscene()
{
    EngineSettings.depthoffset = 0.0f;
    const float lights[4][3] = {{2000, 500, -2500}, {-2000, 0, -1500}, {0, 2500, 0}, {500, -1500, -2000}};
    numomnilights = 4;
    for (int l = 0; l < 4; l++) {
        omnilights[l].x = lights[l][0];
        omnilights[l].y = lights[l][1];
        omnilights[l].z = lights[l][2];
        omnilights[l].b = 0.9f;
        omnilights[l].g = 0.7f;
        omnilights[l].r = 0.5f;
        omnilights[l].size = 2500.0f;
    }
    static float px = 0, py = 1000, pz = -20000, tx = 0, ty = 0, tz = 0, roll = 10;
    tracks[0] = {&px, &py, &pz, &tx, &ty, &tz, &roll};
    setcamera(0, 0);
}

// Arguments: the vector path of the point loops (VectorPath: 0 scalar, 1
// SSE2, 2 AVX); whether a light moves every frame, so that the object is lit
// anew instead of taking the values kept from the frame before.
void BM_addobject3d(benchmark::State& state)
{
    const VectorPath lanes = static_cast<VectorPath>(state.range(0));
    const bool relight = state.range(1) != 0;
    if (!vectorpathavailable(lanes)) {
        state.SkipWithError("the processor lacks these lanes");
        return;
    }
    const VectorPath saved = vectorpath;
    vectorpath = lanes;
    Lists lists;
    Sphere sphere;
    setscene();
    for (auto _ : state) {
        if (relight)
            omnilights[0].x = omnilights[0].x == 2000.0f ? 2001.0f : 2000.0f;
        clearlist3d();
        addobject3d(0, 0.0f, -1000.0f, 20000.0f, 5, nullptr);
        benchmark::DoNotOptimize(curface);
        benchmark::ClobberMemory();
    }
    state.counters["faces_kept"] = static_cast<double>(curface);
    state.counters["time_per_point"] = benchmark::Counter(
        rings * segments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    vectorpath = saved;
}
BENCHMARK(BM_addobject3d)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"lanes", "relight"});

// Keys of a real frame: the sphere submitted double-sided (all 20,000 faces)
// from two places, 40,000 faces in all.
void framekeys()
{
    clearlist3d();
    addobject3d(0, 0.0f, -300.0f, 3000.0f, 10, nullptr);
    addobject3d(0, 800.0f, -300.0f, 4500.0f, 10, nullptr);
}

// Random keys over a wide range: few equal keys.
void randomkeys()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> key(0, 1000000);
    for (int32_t f = 0; f < listfaces; f++)
        depthkey[f] = key(random);
    curface = listfaces;
}

void BM_sortlist3d(benchmark::State& state)
{
    Lists lists;
    Sphere sphere;
    setscene();
    if (state.range(0) == 0)
        framekeys();
    else
        randomkeys();
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t f = 0; f < curface; f++)
            order[f] = f;
        state.ResumeTiming();
        sortlist3d();
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = static_cast<double>(curface);
}
BENCHMARK(BM_sortlist3d)->Arg(0)->Arg(1)->ArgName("random")->Unit(benchmark::kMillisecond);

// The dispatch's own work per face: the 40,000 sorted faces of framekeys
// split into `objects` entries of mode 5 without a texture, so that every
// face is looked up, rejected or copied into FaceSetup, and no filler runs.
void BM_drawlist3d(benchmark::State& state)
{
    Lists lists;
    Sphere sphere;
    setscene();
    framekeys();
    sortlist3d();
    objs = static_cast<int32_t>(state.range(0));
    for (int32_t j = 0; j < objs; j++) {
        firstface[j] = static_cast<int32_t>(int64_t{curface} * j / objs);
        endface[j] = static_cast<int32_t>(int64_t{curface} * (j + 1) / objs);
        image[j] = nullptr;
        mode[j] = 5;
    }
    std::vector<uint32_t> frame(static_cast<size_t>(DisplayState.width) * DisplayState.height);
    for (auto _ : state) {
        drawlist3d(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = static_cast<double>(curface);
    state.counters["time_per_face"] = benchmark::Counter(
        curface, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_drawlist3d)->Arg(20)->Arg(260)->ArgName("objects");

} // namespace

BENCHMARK_MAIN();
