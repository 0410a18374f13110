// Loading and rendering the pack's scenes through the engine.
#include "content_show.h"

#include <algorithm>

#include "image/bmp.h"
#include "image/tables.h"
#include "machine/host/video_png_file.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "support/process.h"

namespace content_test {

// Feeds the pack's pictures and scenes to the engine and hands back plain pixel vectors that tests
// can inspect. The fixture works on the engine's global settings, object list and tracks, so SetUp
// must prepare them before a scene is loaded, and a scene must be loaded before a frame is
// submitted or rendered. A picture that cannot be opened fails the test but still comes back at
// full size, all zero, so callers can index it.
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
    for (const char* file : texturefiles)
        textures_.push_back(load_picture(file, 256, 256));
    // These are raw pointers into the buffers of textures_, which must not be resized or replaced
    // while images_ is in use.
    for (std::vector<uint32_t>& texture : textures_)
        images_.push_back(texture.data());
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

std::string scene_stem(const ShowScene& scene)
{
    // Cuts at the last dot, so "a.b.c" gives "a.b"; a name without a dot is kept whole, since
    // rfind then returns npos.
    const std::string file = scene.scenefile;
    return file.substr(0, file.rfind('.'));
}

int32_t ShowTest::load_scene(const ShowScene& scene)
{
    // Dropping the previous scene and track 0 first lets one test load several scenes in turn.
    freescene();
    freetrack(0);
    EngineSettings.perspective = scene.perspective;
    EngineSettings.nearclip = scene.nearclip;
    const std::string scenefile = support::content_path(scene.scenefile), trackfile = support::content_path(scene.trackfile);
    // The copy's file names point into the two local strings above, so it is valid only within
    // this call.
    ShowScene inpack = scene;
    inpack.scenefile = scenefile.c_str();
    inpack.trackfile = trackfile.c_str();
    return loadscene(inpack);
}

ObjectTextures ShowTest::object_textures(const ShowScene& scene)
{
    return {images_.data(), texturecycle, scene.fixedtexture};
}

void ShowTest::submit_frame(const ShowScene& scene, int32_t frame, bool lights)
{
    submitsceneframe(frame, object_textures(scene), light_flare_.data(), lights ? numomnilights : 0);
}

std::vector<uint32_t> ShowTest::render_frame(const ShowScene& scene, int32_t frame, uint32_t background, bool lights,
                                             const std::vector<int32_t>* only)
{
    // Objects left out draw no faces.
    std::vector<int32_t> faces(static_cast<size_t>(numobjects));
    // An object is hidden by setting its global face count to zero; the real counts are kept in
    // faces and put back after drawing, so later frames see whole objects.
    for (int32_t i = 0; i < numobjects; i++) {
        faces[i] = objects[i].numfaces;
        if (only && std::find(only->begin(), only->end(), i) == only->end())
            objects[i].numfaces = 0;
    }
    // The buffer has 256 spare pixels past the frame, 76800 + 256 = 77056, which the resize below
    // cuts off again.
    std::vector<uint32_t> pixels(static_cast<size_t>(render_width) * render_height + 256, background);
    drawsceneframe(frame, pixels.data(), object_textures(scene), light_flare_.data(), lights ? numomnilights : 0);
    for (int32_t i = 0; i < numobjects; i++)
        objects[i].numfaces = faces[i];
    pixels.resize(static_cast<size_t>(render_width) * render_height);
    return pixels;
}

std::string save_png(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    machine::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = pixels;
    // Clears the top byte and keeps the colour: 0xFF102030 becomes 0x00102030.
    for (uint32_t& p : frame.pixels)
        p &= 0x00FFFFFF;
    std::string error;
    return machine::write_png(path, frame, error) ? std::string() : error;
}

} // namespace content_test
