// The pack's scenes as tarnis plays them: tracks long enough for their
// scenes, a smooth camera on every frame, every frame within the render
// lists, and frames that show lit surfaces facing the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_show.h"
#include "core/settings.h"
#include "pipeline/pipeline.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "support/machine_harness.h"
#include "support/process.h"

namespace content_test {
namespace {

class PackScene : public ShowTest, public ::testing::WithParamInterface<ShowScene> {};

std::string scene_name(const ::testing::TestParamInfo<ShowScene>& info) { return scene_stem(info.param); }

struct V {
    float x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float norm(V a) { return std::sqrt(dot(a, a)); }

V position(int32_t f) { return {tracks[0].px[f], tracks[0].py[f], tracks[0].pz[f]}; }
V target(int32_t f) { return {tracks[0].tx[f], tracks[0].ty[f], tracks[0].tz[f]}; }

// The track holds the frames its header counts, enough for the scene, and
// the readers and prepobject take both files without a word.
TEST_P(PackScene, TrackCoversTheScene)
{
    const ShowScene& scene = GetParam();
    support::ConsoleCapture console;
    const int32_t frames = load_scene(scene);
    EXPECT_EQ(console.bytes(), "");
    EXPECT_GE(frames, framesneeded(scene));
    std::ifstream file(support::content_path(scene.trackfile), std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<int64_t>(file.tellg()), 13 + 28 * static_cast<int64_t>(frames)) << "one record per counted frame";
}

// Every frame's camera is a proper rotation: the target is away from the
// position and the view is never vertical (setcamera's cross products would
// vanish). The flight is smooth: no step is far longer than the typical one
// and the view turns by at most a few degrees a frame.
TEST_P(PackScene, EveryFrameHasASmoothCamera)
{
    const int32_t frames = load_scene(GetParam());
    std::vector<float> steps;
    for (int32_t f = 0; f < frames; f++) {
        const V view = target(f) - position(f);
        ASSERT_GT(norm(view), 1.0f) << "frame " << f;
        ASSERT_LT(std::fabs(view.y), 0.99f * norm(view)) << "frame " << f << " looks straight up or down";
        setcamera(0, f);
        for (int c = 0; c < 3; c++) {
            const V column{camera[0][c], camera[1][c], camera[2][c]};
            ASSERT_TRUE(std::isfinite(column.x) && std::isfinite(column.y) && std::isfinite(column.z)) << "frame " << f;
            ASSERT_NEAR(norm(column), 1.0f, 1e-3f) << "frame " << f << " column " << c;
        }
        if (f > 0) {
            steps.push_back(norm(position(f) - position(f - 1)));
            const V a = target(f - 1) - position(f - 1), b = view;
            const float cosine = dot(a, b) / (norm(a) * norm(b));
            ASSERT_GT(cosine, std::cos(3.0f * 3.14159265f / 180.0f)) << "the view jumps at frame " << f;
        }
    }
    std::vector<float> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < steps.size(); i++)
        ASSERT_LE(steps[i], 2.5f * median + 1.0f) << "the camera jumps at frame " << i + 1;
}

// Walks every frame through submission as the playback loop does and keeps
// the largest counts: they stay within initlist3d(40000, 40000, 260), near-
// plane clipping included.
TEST_P(PackScene, EveryFrameFitsTheRenderLists)
{
    const ShowScene& scene = GetParam();
    const int32_t frames = load_scene(scene);
    int32_t most_points = 0, most_faces = 0, most_objects = 0;
    for (int32_t f = 0; f < frames; f++) {
        submit_frame(scene, f);
        most_points = std::max(most_points, curpoint);
        most_faces = std::max(most_faces, curface);
        most_objects = std::max(most_objects, objs);
    }
    EXPECT_LE(most_points, 40000);
    EXPECT_LE(most_faces, 40000);
    EXPECT_LE(most_objects, 260);
    RecordProperty("most_points", most_points);
    RecordProperty("most_faces", most_faces);
    std::printf("%s: at most %d points, %d faces, %d entries in a frame\n", scene_stem(scene).c_str(), most_points, most_faces, most_objects);
}

// Each scene has point lights and both mapped objects and objects whose
// texture follows their normals.
TEST_P(PackScene, MixesMappedAndUnmappedObjects)
{
    load_scene(GetParam());
    int mapped = 0;
    for (int32_t i = 0; i < numobjects; i++)
        mapped += objects[i].hasuv;
    EXPECT_GT(mapped, 0);
    EXPECT_LT(mapped, numobjects);
    EXPECT_GE(numomnilights, 1);
    EXPECT_LE(numomnilights, maxomnilights);
    EXPECT_LE(numobjects + numomnilights, 260) << "every object and light fits the entry list";
}

// A colour no surface of the pack is drawn in: what keeps it is not covered.
constexpr uint32_t background = 0x00FF00FF;

double covered_share(const std::vector<uint32_t>& pixels)
{
    size_t covered = 0;
    for (uint32_t p : pixels)
        covered += (p & 0xFFFFFF) != background;
    return static_cast<double>(covered) / static_cast<double>(pixels.size());
}

// Least share of a frame covered with surfaces: the chapel is a closed
// room, the others stand under a black sky.
struct Showing {
    const char* name;
    double least_covered;
};
constexpr Showing showing[] = {{"chapel3", 0.97}, {"roa", 0.45}, {"boxworld", 0.3}, {"yoman", 0.15}};

TEST_P(PackScene, FramesAreCoveredWithSurfaces)
{
    const ShowScene& scene = GetParam();
    const Showing* expected = std::find_if(std::begin(showing), std::end(showing),
                                           [&](const Showing& s) { return std::string(s.name) == scene_stem(scene); });
    ASSERT_NE(expected, std::end(showing));
    const int32_t frames = load_scene(scene);
    for (int32_t f = 0; f < framesneeded(scene); f += 25)
        EXPECT_GE(covered_share(render_frame(scene, std::min(f, frames - 1), background, false)), expected->least_covered)
            << "frame " << f;
}

// The open surfaces (the chapel's shell, the ground of the others) are seen
// from the side they face: drawn with drawfront they cover the frame's
// view of them, with the winding test reversed (drawback) they vanish. A
// file written with the wrong winding would show the opposite.
struct Shell {
    const char* scene;
    std::vector<std::string> objects;
    double least_covered;  // on average over the frames
    double most_reversed;  // in any frame; the hills' far slopes face away and show reversed
};

const Shell shells[] = {
    {"chapel3", {"vault", "wall left", "wall right", "floor", "end walls", "frieze"}, 0.7, 0.05},
    {"roa", {"road", "hills"}, 0.3, 0.1},
    {"boxworld", {"streets", "paving"}, 0.15, 0.02},
    {"yoman", {"plaza"}, 0.1, 0.02},
};

TEST_P(PackScene, OpenSurfacesFaceTheCamera)
{
    const ShowScene& scene = GetParam();
    const Shell* shell = std::find_if(std::begin(shells), std::end(shells),
                                      [&](const Shell& s) { return std::string(s.scene) == scene_stem(scene); });
    ASSERT_NE(shell, std::end(shells));
    const int32_t frames = load_scene(scene);
    std::vector<int32_t> only;
    for (int32_t i = 0; i < numobjects; i++)
        if (std::find(shell->objects.begin(), shell->objects.end(), objects[i].name) != shell->objects.end())
            only.push_back(i);
    ASSERT_EQ(only.size(), shell->objects.size());
    double front = 0;
    int samples = 0;
    for (int32_t f = 0; f < framesneeded(scene); f += 40, samples++) {
        const int32_t frame = std::min(f, frames - 1);
        EngineSettings.drawfront = 1;
        EngineSettings.drawback = 0;
        front += covered_share(render_frame(scene, frame, background, false, &only));
        EngineSettings.drawfront = 0;
        EngineSettings.drawback = 1;
        EXPECT_LT(covered_share(render_frame(scene, frame, background, false, &only)), shell->most_reversed)
            << "frame " << f << " with the winding test reversed";
    }
    EXPECT_GE(front / samples, shell->least_covered) << "average share of the frames";
}

// The key light (the scene's last omnilight) lights what the camera sees:
// the covered part of a frame is not dark on average.
TEST_P(PackScene, FramesAreLit)
{
    const ShowScene& scene = GetParam();
    const int32_t frames = load_scene(scene);
    for (int32_t f = 0; f < framesneeded(scene); f += 50) {
        const std::vector<uint32_t> pixels = render_frame(scene, std::min(f, frames - 1));
        double sum = 0;
        size_t covered = 0;
        for (uint32_t p : pixels)
            if (p & 0xFFFFFF) {
                sum += std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF});
                covered++;
            }
        ASSERT_GT(covered, 0u) << "frame " << f;
        EXPECT_GE(sum / static_cast<double>(covered), 40.0) << "frame " << f << " is dark";
    }
}

// Renders frames of every scene into $VEDA_CONTENT_SHOTS when set, for
// looking at the pack; does nothing otherwise.
TEST_P(PackScene, ShotsWhenAsked)
{
    const char* folder = std::getenv("VEDA_CONTENT_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set VEDA_CONTENT_SHOTS to a folder to get pictures of the scenes";
    const ShowScene& scene = GetParam();
    const int32_t frames = load_scene(scene);
    for (int32_t f = 0; f < frames; f += std::max(1, frames / 12)) {
        char name[512];
        std::snprintf(name, sizeof name, "%s/%s_%04d.png", folder, scene_stem(scene).c_str(), f);
        EXPECT_EQ(save_png(name, render_frame(scene, f), render_width, render_height), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Pack, PackScene, ::testing::ValuesIn(showscenes), scene_name);

} // namespace
} // namespace content_test
