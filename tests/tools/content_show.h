// The content pack as tarnis plays it: its render size, and a fixture that
// loads a scene and its textures and renders track frames through the
// engine's own pipeline and rasterizer at the render size of vmode.cfg.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/sceneframe.h"
#include "core/settings.h"
#include "support/machine_harness.h"
#include "tarnis/sceneloop.h"

namespace content_test {

// Render size of the pack's vmode.cfg (640 x 480 with pixel doubling).
constexpr int32_t render_width = 320;
constexpr int32_t render_height = 240;

// The scenes as tarnis plays them (its own table), and the file stem of one.
using ShowScene = SceneParameters;
std::string scene_stem(const ShowScene& scene);

// A picture of the pack through the engine's loadbmp and bmptoimage.
std::vector<uint32_t> load_picture(const std::string& file, int32_t width, int32_t height);

class ShowTest : public support::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scene's perspective and near plane, then its files loaded from the
    // pack as the scene set-up does; returns the track's frame count.
    int32_t load_scene(const ShowScene& scene);
    // Every object and (with `lights`) every omnilight submitted as the
    // playback loop does, for track frame `frame`.
    void submit_frame(const ShowScene& scene, int32_t frame, bool lights = true);
    // The playback loop's drawing of track frame `frame` into a frame filled
    // with `background`. Without the lights' sprites and flares a frame shows
    // only the objects; with `only`, just the objects it lists are drawn.
    std::vector<uint32_t> render_frame(const ShowScene& scene, int32_t frame, uint32_t background = 0, bool lights = true,
                                       const std::vector<int32_t>* only = nullptr);

private:
    ObjectTextures object_textures(const ShowScene& scene);

    std::vector<std::vector<uint32_t>> textures_;
    std::vector<Image32> images_; // textures_ as the engine takes them
    std::vector<uint32_t> light_flare_, large_flare_, small_flare_;
};

// Writes a frame as PNG (for looking at the pack); empty on success, else
// the error.
std::string save_png(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height);

} // namespace content_test

// Test parameters print as the scene's file stem.
inline void PrintTo(const SceneParameters& scene, std::ostream* out) { *out << content_test::scene_stem(scene); }
