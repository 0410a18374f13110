// Loading and drawing a scene with the engine.
#include "inspect/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/sceneframe.h"
#include "core/console.h"
#include "image/tables.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "common/text_console.h"

namespace sceneview {

SceneView::SceneView(const std::string& scene, const std::string& track, const SceneOptions& options)
    : sprite_(light_sprite()), large_(large_flare()), small_(small_flare())
{
    for (const std::string& file : options.textures)
        textures_.push_back(file.empty() ? checker_texture() : load_texture(file));
    if (textures_.empty())
        textures_.push_back(checker_texture());
    for (Picture& texture : textures_)
        images_.push_back(texture.data());

    // The productions' lists and drawing settings; light colours from a fixed
    // seed so that a picture comes out the same every time.
    initlist3d(40000, 40000, 260);
    seedrandom(0);
    buildtables();
    setflareimages(large_.data(), small_.data());
    EngineSettings.perspective = 1.0f;
    EngineSettings.depthoffset = 0.0f;
    EngineSettings.drawfront = 1;
    EngineSettings.drawback = 0;

    EngineSettings.scenescale = options.scale;
    read32dfile(scene.c_str());
    for (int32_t i = 0; i < numobjects; i++)
        prepobject(i);
    if (!track.empty()) {
        frames_ = readtjafile(track.c_str());
        if (frames_ < 1)
            pctool::stop(1, "%s has no frames to show", track.c_str());
    } else {
        place_automatic_camera();
    }

    if (numomnilights == 0 || options.headlight) {
        if (numomnilights == maxomnilights)
            pctool::stop(1, "%s has %d lights: there is no room for a light at the camera", scene.c_str(),
                         maxomnilights);
        // Alone, the light reaches every point from every camera position.
        if (numomnilights == 0)
            EngineSettings.lightrange = std::max(EngineSettings.lightrange, 2.0f * farthest_reach());
        headlight_ = numomnilights;
        newomnilight(0, 0, 0, static_cast<int32_t>(EngineSettings.lightrange));
        omnilights[headlight_].b = omnilights[headlight_].g = omnilights[headlight_].r = 1.0f;
    }
}

SceneView::~SceneView()
{
    freescene();
    for (int32_t t = 0; t < numtracks; t++)
        freetrack(t);
    numtracks = 0;
    freelist3d();
    setflareimages(nullptr, nullptr);
}

namespace {

// The box around every object point: centre and half its diagonal.
void scene_sphere(float centre[3], float& radius)
{
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false;
    for (int32_t i = 0; i < numobjects; i++)
        for (int32_t p = 0; p < objects[i].numpoints; p++) {
            const float v[3] = {objects[i].x[p], objects[i].y[p], objects[i].z[p]};
            for (int c = 0; c < 3; c++) {
                low[c] = any ? std::min(low[c], v[c]) : v[c];
                high[c] = any ? std::max(high[c], v[c]) : v[c];
            }
            any = true;
        }
    float diagonal = 0;
    for (int c = 0; c < 3; c++) {
        centre[c] = (low[c] + high[c]) / 2;
        diagonal += (high[c] - low[c]) * (high[c] - low[c]);
    }
    radius = 0.5f * std::sqrt(diagonal);
}

} // namespace

float SceneView::farthest_reach() const
{
    float centre[3], radius;
    scene_sphere(centre, radius);
    float reach = 0;
    const Track& t = tracks[0];
    for (int32_t f = 0; f < frames_; f++)
        reach = std::max(reach, std::hypot(t.px[f] - centre[0], t.py[f] - centre[1], t.pz[f] - centre[2]));
    return reach + radius;
}

void SceneView::place_automatic_camera()
{
    float centre[3], radius;
    scene_sphere(centre, radius);
    radius = std::max(radius, 1.0f);
    // The engine shows a quarter of the depth above and below the middle of
    // the picture: 2.6 radii keep the scene inside, from 35 degrees left and above.
    const float distance = 2.6f * radius;
    const float angle = -0.61f;
    alloctrack(0, 1);
    numtracks = 1;
    Track& t = tracks[0];
    t.px[0] = centre[0] + std::sin(angle) * distance * 0.92f;
    t.py[0] = centre[1] + 0.4f * distance;
    t.pz[0] = centre[2] - std::cos(angle) * distance * 0.92f;
    t.tx[0] = centre[0];
    t.ty[0] = centre[1];
    t.tz[0] = centre[2];
    t.roll[0] = 0;
    automatic_ = true;
    // A small scene would be cut by the near plane: move the plane closer.
    const float nearest = distance - radius;
    if (nearest < 2 * EngineSettings.nearclip) {
        EngineSettings.nearclip = std::max(nearest / 2, 0.01f);
        conprintf("The scene is small at scenescale %g: the near plane moves to %g for this view.\n",
                  double(EngineSettings.scenescale), double(EngineSettings.nearclip));
    }
}

void SceneView::draw(int32_t index, Image32 frame)
{
    std::memset(frame, 0, size_t(DisplayState.width) * size_t(DisplayState.height) * 4);
    if (headlight_ >= 0) {
        Omnilight& light = omnilights[headlight_];
        light.x = tracks[0].px[index];
        light.y = tracks[0].py[index];
        light.z = tracks[0].pz[index];
        light.stampx = -1; // never stamped: no flares for it
    }
    // The headlight, the last omnilight, lights the scene but has no sprite.
    const int32_t lights = headlight_ >= 0 ? headlight_ : numomnilights;
    drawsceneframe(index, frame, {images_.data(), static_cast<int32_t>(images_.size()), -1}, sprite_.data(), lights);
}

} // namespace sceneview
