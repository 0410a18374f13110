// The scene playback loop of the main production.
#include "tarnis/sceneloop.h"

#include <cmath>
#include <cstring>

#include "common/sceneframe.h"
#include "core/timer.h"
#include "display/display.h"
#include "image/effects.h"
#include "scene/scene.h"

namespace {

// Plays a scene by turning the frame clock into track frames. playscene applies the parameters,
// loads the files if needed and zeroes the clock; then running decides before each frame whether
// to go on, trackindex picks the track frame, and the drawn picture passes through runeffect to
// the display. The clock sets the place on the track, whereas phase, which drives the effects,
// grows once per drawn frame.
constexpr float c30 = 1.0f / 30.0f; // 0.033333335
constexpr float c20 = 0.05f;

long double sine(float phase, float factor)
{
    return std::sin(static_cast<long double>(phase) * static_cast<long double>(factor));
}

// The crossfade cases fill output from render, so those two frames may differ. The plain overlay
// cases never touch render, so such a scene has to draw its 3D content into the output frame
// itself.
void runeffect(const SceneParameters& scene, const ScenePictures& pictures, float phase)
{
    const int32_t pixels = DisplayState.width * DisplayState.height;
    const Image32 render = pictures.frames[scene.render], output = pictures.frames[scene.output];
    switch (scene.effect) {
    case Effect::overlay:
        overlay(pictures.frameoverlay, output, 0);
        break;
    case Effect::crossfadeoverlay:
        crossfade(pictures.scaledsmoke, render, output, pixels, smokeamount(phase));
        overlay(pictures.frameoverlay, output, 0);
        break;
    case Effect::crossfade:
        crossfade(render, pictures.credits, output, pixels, creditsamount(phase));
        break;
    case Effect::slidingoverlay:
        overlay(pictures.doctor, output, doctorshift(phase));
        break;
    }
}

// previndex is the track frame drawn last. With limit 800, a 900-frame track plays until that
// index is 800 or more; a 600-frame track stops at index 599 and ends when the clock reads 600.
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
        // Clock 1000 on a 900-frame track gives index 100.
        index = frames > 0 ? t % frames : 0;
        break;
    case IndexRule::windowed:
        index = window > 0 ? t % window : 0;
        break;
    case IndexRule::jittered: {
        int32_t r = nextrandom();
        // Clock 150 with a draw of 40 and window 400 gives 150 % 40 = 30, so the index jumps about
        // but never passes the clock.
        index = r > 0 && window > 0 ? (t % r) % window : 0;
        break;
    }
    }
    // A window may be longer than the track: index 350 on 300 frames becomes 299. With 0 frames
    // this gives -1, which the return turns into 0.
    if (index >= frames)
        index = frames - 1;
    // A track always has at least one element (the reader allocates frames + 1).
    return index < 0 ? 0 : index;
}

// Swings between 18 and 238, starting from 128 at phase 0.
int32_t smokeamount(float phase) { return static_cast<int32_t>(sine(phase, c30) * 110.0L + 128.0L); }
int32_t creditsamount(float phase) { return static_cast<int32_t>(88.0L - sine(phase, c20) * 90.0L); }
int32_t doctorshift(float phase) { return static_cast<int32_t>(sine(phase, c30) * 128.0L); }

int32_t framesneeded(const SceneParameters& scene)
{
    // An index test with limit 800 needs index 800 to exist, hence 801 frames.
    return scene.end == EndTest::onindex ? scene.limit + 1 : scene.limit;
}

int32_t loadscene(const SceneParameters& scene)
{
    // The scale must be set before the files are read, and the loop needs the object count of the
    // new scene.
    EngineSettings.scenescale = scene.scale;
    read32dfile(scene.scenefile);
    const int32_t frames = readtjafile(scene.trackfile);
    for (int32_t i = 0; i < numobjects; i++)
        prepobject(i);
    return frames;
}

void playscene(const SceneParameters& scene, const ScenePictures& pictures, int32_t& frames, float& phase)
{
    EngineSettings.perspective = scene.perspective;
    EngineSettings.nearclip = scene.nearclip;
    if (!scene.preloaded)
        frames = loadscene(scene);
    if (scene.timerrate)
        settimerrate(static_cast<uint8_t>(scene.timerrate));
    // Reset after loading, so that the loading time does not count as playing time.
    FrameClock->store(0);

    const size_t framebytes = static_cast<size_t>(DisplayState.width) * DisplayState.height * 4;
    const ObjectTextures textures{pictures.textures, texturecycle, scene.fixedtexture};
    int32_t index = 0;
    while (running(scene, index, frames)) {
        phase += scene.phasestep;
        for (int32_t cleared : scene.cleared)
            if (cleared >= 0)
                std::memset(pictures.frames[cleared], 0, framebytes);
        index = trackindex(scene.rule, static_cast<int32_t>(FrameClock->load()), scene.window, frames);
        drawsceneframe(index, pictures.frames[scene.render], textures, pictures.lightflare, numomnilights);
        runeffect(scene, pictures, phase);
        present(pictures.frames[scene.output]);
    }
}
