// The scene playback loop of the main production.
#include "tarnis/sceneloop.h"

#include <cmath>
#include <cstring>

#include "core/timer.h"
#include "image/effects.h"
#include "display/display.h"
#include "pipeline/pipeline.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

constexpr float c30 = 1.0f / 30.0f; // 0.033333335
constexpr float c20 = 0.05f;

long double sine(float phase, float factor)
{
    return std::sin(static_cast<long double>(phase) * static_cast<long double>(factor));
}

void loadscene(const SceneParameters& scene, int32_t& frames)
{
    EngineSettings.scenescale = scene.scale;
    read32dfile(scene.scenefile);
    frames = readtjafile(scene.trackfile);
    for (int32_t i = 0; i < numobjects; i++)
        prepobject(i);
}

void runeffect(const SceneParameters& scene, const ScenePictures& pictures, float phase)
{
    const int32_t pixels = DisplayState.width * DisplayState.height;
    switch (scene.effect) {
    case Effect::overlay:
        overlay(pictures.frameoverlay, scene.output, 0);
        break;
    case Effect::crossfadeoverlay:
        crossfade(pictures.scaledsmoke, scene.render, scene.output, pixels, smokeamount(phase));
        overlay(pictures.frameoverlay, scene.output, 0);
        break;
    case Effect::crossfade:
        crossfade(scene.render, pictures.credits, scene.output, pixels, creditsamount(phase));
        break;
    case Effect::slidingoverlay:
        overlay(pictures.doctor, scene.output, doctorshift(phase));
        break;
    }
}

bool running(const SceneParameters& scene, int32_t previndex, int32_t frames)
{
    if (keywaiting())
        return false;
    // A track of no more frames than the limit never brings the index to it:
    // such a scene ends once the clock has passed its last frame, when the
    // track has played once.
    if (scene.end == EndTest::onindex)
        return previndex < scene.limit && (frames > scene.limit || static_cast<int32_t>(FrameClock->load()) < frames);
    return static_cast<int32_t>(FrameClock->load()) < scene.limit;
}

} // namespace

int32_t trackindex(IndexRule rule, int32_t t, int32_t window, int32_t frames)
{
    int32_t index = 0;
    switch (rule) {
    case IndexRule::cyclic:
        index = frames > 0 ? t % frames : 0;
        break;
    case IndexRule::windowed:
        index = window > 0 ? t % window : 0;
        break;
    case IndexRule::jittered: {
        int32_t r = nextrandom();
        index = r > 0 && window > 0 ? (t % r) % window : 0;
        break;
    }
    }
    if (index >= frames)
        index = frames - 1;
    // A track always has at least one element (the reader allocates frames + 1).
    return index < 0 ? 0 : index;
}

int32_t smokeamount(float phase) { return static_cast<int32_t>(sine(phase, c30) * 110.0L + 128.0L); }
int32_t creditsamount(float phase) { return static_cast<int32_t>(88.0L - sine(phase, c20) * 90.0L); }
int32_t doctorshift(float phase) { return static_cast<int32_t>(sine(phase, c30) * 128.0L); }

void playscene(const SceneParameters& scene, const ScenePictures& pictures, int32_t& frames, float& phase)
{
    if (scene.scenefile)
        loadscene(scene, frames);
    if (scene.timerrate)
        settimerrate(static_cast<uint8_t>(scene.timerrate));
    FrameClock->store(0);

    const size_t framebytes = static_cast<size_t>(DisplayState.width) * DisplayState.height * 4;
    const Track& track = tracks[0];
    int32_t index = 0;
    while (running(scene, index, frames)) {
        phase += scene.phasestep;
        for (Image32 cleared : scene.cleared)
            if (cleared)
                std::memset(cleared, 0, framebytes);
        index = trackindex(scene.rule, static_cast<int32_t>(FrameClock->load()), scene.window, frames);

        clearlist3d();
        setcamera(0, index);
        const float px = track.px[index], py = track.py[index], pz = track.pz[index];
        for (int32_t i = 0; i < numobjects; i++) {
            int32_t mode = objects[i].doublesided ? 10 : 5;
            int32_t texture = scene.fixedtexture >= 0 ? scene.fixedtexture : i % 9;
            addobject3d(i, -px, -py, -pz, mode, pictures.textures[texture]);
        }
        for (int32_t i = 0; i < numomnilights; i++) {
            omnilights[i].flare = pictures.lightflare;
            addlight3d(i, -px, -py, -pz);
        }
        sortlist3d();
        drawlist3d(scene.render);
        drawflares(scene.render);

        runeffect(scene, pictures, phase);
        present(scene.output);
    }
}
