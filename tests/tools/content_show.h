// The content pack as tarnis plays it: where the pack is, the four scenes
// with the settings they are loaded and drawn with, and a fixture that
// loads a scene and its textures and renders track frames through the
// engine's own pipeline and rasterizer at the render size of vmode.cfg.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "support/machine_harness.h"

namespace content_test {

// Render size of the pack's vmode.cfg (640 x 480 with pixel doubling).
constexpr int32_t render_width = 320;
constexpr int32_t render_height = 240;

struct ShowScene {
    const char* name;      // file stem of the .32d and .tja
    float scale;           // scenescale while loading
    float perspective;
    float nearclip;
    bool textures_mod9;    // object i drawn with texture i mod 9; else texture 8
    int32_t frames_needed; // track frames the scene's index rule reaches
};

// Test parameters print as the scene's name.
inline void PrintTo(const ShowScene& scene, std::ostream* out) { *out << scene.name; }

// Scene 1 ends when its index reaches 800, so its track must be longer;
// scenes 2 and 3 run 200 clock ticks, scene 4 runs 340.
inline constexpr ShowScene show_scenes[] = {
    {"chapel3", 5.0f, 1.0f, 100.0f, true, 801},
    {"roa", 1.0f, 0.77f, 100.0f, false, 200},
    {"boxworld", 3.0f, 0.77f, 100.0f, false, 200},
    {"yoman", 5.0f, 0.77f, 200.0f, false, 340},
};

// The texture files of texture slots 0 to 9, in tarnis's load order.
inline constexpr const char* texture_files[] = {"ashwood.bmp", "brume4.bmp", "brume4.bmp", "plinta.bmp", "brume5.bmp",
                                                "ashwood.bmp", "text01.bmp", "kirke.bmp", "bah.bmp", "glyph32.bmp"};

// A picture of the pack through the engine's loadbmp and bmptoimage.
std::vector<uint32_t> load_picture(const std::string& file, int32_t width, int32_t height);

class ShowTest : public support::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // read32dfile, readtjafile and prepobject as the scene set-up does;
    // returns the track's frame count.
    int32_t load_scene(const ShowScene& scene);
    // clearlist3d, setcamera and every object and (with `lights`) every
    // omnilight submitted as the playback loop does, for track frame `frame`.
    // With `only`, just the objects it lists are submitted.
    void submit_frame(const ShowScene& scene, int32_t frame, bool lights = true, const std::vector<int32_t>* only = nullptr);
    // submit_frame, then sortlist3d, drawlist3d and (with `lights`)
    // drawflares into a frame filled with `background`. Without the lights'
    // sprites and flares a frame shows only the objects.
    std::vector<uint32_t> render_frame(const ShowScene& scene, int32_t frame, uint32_t background = 0, bool lights = true,
                                       const std::vector<int32_t>* only = nullptr);

private:
    std::vector<std::vector<uint32_t>> textures_;
    std::vector<uint32_t> light_flare_, large_flare_, small_flare_;
};

// Writes a frame as PNG (for looking at the pack); empty on success, else
// the error.
std::string save_png(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height);

} // namespace content_test
