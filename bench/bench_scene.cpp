// Reading and preparing a scene of 1,000,000 points and 1,000,000 faces: the
// time of read32dfile + prepobject, and the memory it takes beyond the
// bytes its tables hold (peak resident growth and heap in use).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"
#include "scene/scene.h"
#include "scenefiles/writer.h"

namespace {

constexpr int side = 1000;            // 1000 x 1000 grid of points
constexpr int facecount = 1000000;

// A folder removed at exit.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        char pattern[] = "/tmp/bench-scene-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        path = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

// A wavy mapped grid, written once per process.
const std::string& scenepath()
{
    static const ScratchFolder folder;
    static const std::string path = [] {
        scenefiles::Object grid{"grid", true, {}, {}, {}};
        grid.points.reserve(side * side);
        grid.uvs.reserve(side * side);
        for (int r = 0; r < side; r++)
            for (int c = 0; c < side; c++) {
                grid.points.push_back(scenefiles::from_world(c * 4.0f, ((r * 7 + c * 3) % 17) * 0.5f, r * 4.0f));
                grid.uvs.push_back({static_cast<float>(c % 256), static_cast<float>(r % 256)});
            }
        for (int r = 0; grid.triangles.size() < facecount; r++)
            for (int c = 0; c + 1 < side && grid.triangles.size() < facecount; c++) {
                const int p = r * side + c;
                grid.triangles.push_back(scenefiles::triangle_from_world(p, p + side, p + 1));
                if (grid.triangles.size() < facecount)
                    grid.triangles.push_back(scenefiles::triangle_from_world(p + 1, p + side, p + side + 1));
            }
        const std::string file = (folder.path / "grid.32d").string();
        scenefiles::save_32d(file, {{grid}, {{"light", {0, 0, 100}, 0}}, {}});
        return file;
    }();
    return path;
}

void loadscene()
{
    read32dfile(scenepath().c_str());
    for (int32_t n = 0; n < numobjects; n++)
        prepobject(n);
}

// Bytes the scene's tables hold: eight float arrays per point and three int
// arrays per face, with the reader's two spare elements each.
double tablebytes()
{
    double bytes = 0;
    for (int32_t n = 0; n < numobjects; n++)
        bytes += (objects[n].numpoints + 2) * 8.0 * 4 + (objects[n].numfaces + 2) * 3.0 * 4;
    return bytes;
}

long statuskb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

void BM_ReadAndPrepareScene(benchmark::State& state)
{
    scenepath();
    for (auto _ : state) {
        loadscene();
        benchmark::ClobberMemory();
        state.PauseTiming();
        freescene();
        state.ResumeTiming();
    }
    state.counters["points"] = 1e6;
    state.counters["faces"] = facecount;
}
BENCHMARK(BM_ReadAndPrepareScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One load measured for memory: resident peak growth (after resetting the
// peak through clear_refs) and heap bytes in use, each against the tables.
void BM_SceneMemory(benchmark::State& state)
{
    scenepath();
    malloc_trim(0);
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statuskb("VmRSS:");
        const size_t heapbefore = mallinfo2().uordblks + mallinfo2().hblkhd;
        loadscene();
        const long peak = statuskb("VmHWM:");
        const size_t heapafter = mallinfo2().uordblks + mallinfo2().hblkhd;
        const double tables = tablebytes();
        state.counters["table_MB"] = tables / 1e6;
        state.counters["peak_rss_growth_ratio"] = (peak - before) * 1024.0 / tables;
        state.counters["heap_growth_ratio"] = static_cast<double>(heapafter - heapbefore) / tables;
        freescene();
        malloc_trim(0);
    }
}
BENCHMARK(BM_SceneMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
