// Loading and rendering the pack's scenes through the engine.
#include "content_show.h"

#include <algorithm>


#include "image/bmp.h"
#include "image/tables.h"
#include "machine/host/video_png_file.h"
#include "pipeline/pipeline.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "support/process.h"

namespace content_test {

std::vector<uint32_t> load_picture(const std::string& file, int32_t width, int32_t height)
{
    std::vector<uint8_t> buffer(bmpbuffersize);
    std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
    if (loadbmp(support::content_path(file).c_str(), buffer.data(), buffer.size()) != 0) {
        ADD_FAILURE() << "cannot open " << support::content_path(file);
        return picture;
    }
    bmptoimage(buffer.data(), picture.data(), width, height);
    return picture;
}

void ShowTest::SetUp()
{
    support::MachineTest::SetUp();
    EngineSettings = EngineSettingsRecord{};
    DisplayState = DisplayStateRecord{};
    DisplayState.width = render_width;
    DisplayState.height = render_height;
    EngineSettings.bluesource = 216;
    EngineSettings.greensource = 64;
    EngineSettings.redsource = 134;
    EngineSettings.depthoffset = 0.0f;
    initlist3d(40000, 40000, 260);
    buildtables();
    for (const char* file : texture_files)
        textures_.push_back(load_picture(file, 256, 256));
    light_flare_ = load_picture("flare2.bmp", 256, 256);
    large_flare_ = load_picture("flare32.bmp", 256, 256);
    small_flare_ = load_picture("flare.bmp", 256, 256);
    setflareimages(large_flare_.data(), small_flare_.data());
}

void ShowTest::TearDown()
{
    freescene();
    for (int t = 0; t < maxtracks; t++)
        freetrack(t);
    freelist3d();
    EngineSettings = EngineSettingsRecord{};
    DisplayState = DisplayStateRecord{};
}

int32_t ShowTest::load_scene(const ShowScene& scene)
{
    freescene();
    freetrack(0);
    EngineSettings.scenescale = scene.scale;
    EngineSettings.perspective = scene.perspective;
    EngineSettings.nearclip = scene.nearclip;
    read32dfile(support::content_path(std::string(scene.name) + ".32d").c_str());
    const int32_t frames = readtjafile(support::content_path(std::string(scene.name) + ".tja").c_str());
    for (int32_t i = 0; i < numobjects; i++)
        prepobject(i);
    return frames;
}

void ShowTest::submit_frame(const ShowScene& scene, int32_t frame, bool lights, const std::vector<int32_t>* only)
{
    clearlist3d();
    setcamera(0, frame);
    const float ox = -tracks[0].px[frame], oy = -tracks[0].py[frame], oz = -tracks[0].pz[frame];
    for (int32_t i = 0; i < numobjects; i++) {
        if (only && std::find(only->begin(), only->end(), i) == only->end())
            continue;
        const size_t texture = scene.textures_mod9 ? static_cast<size_t>(i % 9) : 8;
        addobject3d(i, ox, oy, oz, objects[i].doublesided ? 10 : 5, textures_[texture].data());
    }
    for (int32_t i = 0; lights && i < numomnilights; i++) {
        omnilights[i].flare = light_flare_.data();
        addlight3d(i, ox, oy, oz);
    }
}

std::vector<uint32_t> ShowTest::render_frame(const ShowScene& scene, int32_t frame, uint32_t background, bool lights,
                                             const std::vector<int32_t>* only)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(render_width) * render_height + 256, background);
    submit_frame(scene, frame, lights, only);
    sortlist3d();
    drawlist3d(pixels.data());
    if (lights)
        drawflares(pixels.data());
    pixels.resize(static_cast<size_t>(render_width) * render_height);
    return pixels;
}

std::string save_png(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    machine::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = pixels;
    for (uint32_t& p : frame.pixels)
        p &= 0x00FFFFFF;
    std::string error;
    return machine::write_png(path, frame, error) ? std::string() : error;
}

} // namespace content_test
