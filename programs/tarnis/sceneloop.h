// The scene playback loop: one fixed per-frame sequence (clear, pick the track
// frame from the frame clock, rebuild and sort the render list, draw, flares,
// the scene's 2D effect, present) that runs until a key is waiting or the
// scene's end test fails. What differs between scenes is a SceneParameters.
#pragma once

#include <cstdint>

#include "core/settings.h"

enum class IndexRule { cyclic, windowed, jittered };
enum class EndTest { onindex, onclock };
enum class Effect { overlay, crossfadeoverlay, crossfade, slidingoverlay };

struct SceneParameters {
    const char* scenefile;
    const char* trackfile;
    bool preloaded;          // the files are read at start-up, before the pictures
    float scale;             // scenescale while the files are read
    float perspective;       // EngineSettings.perspective and nearclip for the scene
    float nearclip;
    int32_t timerrate;       // settimerrate value, 0 for none
    IndexRule rule;
    int32_t window;          // n of the windowed and jittered rules
    EndTest end;
    int32_t limit;
    float phasestep;
    int32_t cleared[2];      // frames (ScenePictures::frames) filled with 0 every frame, -1: none
    int32_t render;          // frame the 3D content is drawn into
    int32_t fixedtexture;    // texture number for every object, -1: object number mod texturecycle
    Effect effect;
    int32_t output;          // frame that is presented
};

// Pictures the loop and the effects draw with, owned by the production.
struct ScenePictures {
    Image32* textures;       // textures 0 to 9
    Image32 lightflare;      // every omnilight's sprite
    Image32 frameoverlay;    // overlay of scenes 1 and 2
    Image32 scaledsmoke;     // crossfade partner of scene 2
    Image32 credits;         // crossfade partner of scene 3
    Image32 doctor;          // sliding overlay of scene 4
    Image32 frames[2];       // the two frame images of the render size
};

// The texture files of slots 0 to 9 in load order; objects drawn with a
// texture of their own take slot i mod texturecycle.
extern const char* const texturefiles[10];
constexpr int32_t texturecycle = 9;

// The four scenes of the main production, in play order.
extern const SceneParameters showscenes[4];

// The frame count a scene's end test lets the track index reach.
int32_t framesneeded(const SceneParameters& scene);

// scenescale, then read32dfile, readtjafile and prepobject of every object;
// returns the track's frame count.
int32_t loadscene(const SceneParameters& scene);

// The track frame for clock value t (rules of the playback loop); never
// divides by zero: a track of 0 frames and a random draw of 0 give index 0.
int32_t trackindex(IndexRule rule, int32_t t, int32_t window, int32_t frames);

// The 2D effect amounts (the sine of the product taken in extended precision).
int32_t smokeamount(float phase);   // scene 2: trunc(sin(phase * c30) * 110 + 128)
int32_t creditsamount(float phase); // scene 3: trunc(88 - sin(phase * c20) * 90)
int32_t doctorshift(float phase);   // scene 4: trunc(sin(phase * c30) * 128)

// Sets the scene's perspective and near plane, loads its files (unless they
// were preloaded), sets the timer rate, resets the frame clock and plays
// frames until the end test fails or a key waits. An end test on the index with a track of no more frames than the limit
// ends when the clock reaches the frame count: the track has played once.
// `frames` is the loaded track's frame count (read here when the scene loads
// its files); `phase` is the production's accumulator, carried across scenes.
void playscene(const SceneParameters& scene, const ScenePictures& pictures, int32_t& frames, float& phase);
