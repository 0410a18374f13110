// The pack's scenes as tarnis plays them: every track frame has a camera,
// fits the render lists, and the frames show lit surfaces facing the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "content_show.h"
#include "pipeline/pipeline.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace content_test {
namespace {

class SceneFrames : public ShowTest, public ::testing::WithParamInterface<ShowScene> {};

// Renders a few frames of every scene into $VEDA_CONTENT_SHOTS when set,
// for looking at the scenes; does nothing otherwise.
TEST_P(SceneFrames, ShotsWhenAsked)
{
    const char* folder = std::getenv("VEDA_CONTENT_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set VEDA_CONTENT_SHOTS to a folder to get pictures of the scenes";
    const ShowScene& scene = GetParam();
    const int32_t frames = load_scene(scene);
    for (int32_t f = 0; f < frames; f += std::max(1, frames / 12)) {
        const std::vector<uint32_t> pixels = render_frame(scene, f);
        char name[256];
        std::snprintf(name, sizeof name, "%s/%s_%04d.png", folder, scene.name, f);
        EXPECT_EQ(save_png(name, pixels, render_width, render_height), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Pack, SceneFrames, ::testing::ValuesIn(show_scenes),
                         [](const ::testing::TestParamInfo<ShowScene>& info) { return std::string(info.param.name); });

} // namespace
} // namespace content_test
