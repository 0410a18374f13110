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
    const char* scenefile;   // null: the scene is already loaded
    const char* trackfile;
    float scale;             // scenescale while the files are read
    int32_t timerrate;       // settimerrate value, 0 for none
    IndexRule rule;
    int32_t window;          // n of the windowed and jittered rules
    EndTest end;
    int32_t limit;
    float phasestep;
    Image32 cleared[2];      // frames filled with 0 every frame (null: none)
    Image32 render;          // frame the 3D content is drawn into
    int32_t fixedtexture;    // texture number for every object, -1: object number mod 9
    Effect effect;
    Image32 output;          // frame that is presented
};

// Pictures the loop and the effects draw with, owned by the production.
struct ScenePictures {
    Image32* textures;       // textures 0 to 9
    Image32 lightflare;      // every omnilight's sprite
    Image32 frameoverlay;    // overlay of scenes 1 and 2
    Image32 scaledsmoke;     // crossfade partner of scene 2
    Image32 credits;         // crossfade partner of scene 3
    Image32 doctor;          // sliding overlay of scene 4
};

// The track frame for clock value t (rules of the playback loop); never
// divides by zero: a track of 0 frames and a random draw of 0 give index 0.
int32_t trackindex(IndexRule rule, int32_t t, int32_t window, int32_t frames);

// The 2D effect amounts (the sine of the product taken in extended precision).
int32_t smokeamount(float phase);   // scene 2: trunc(sin(phase * c30) * 110 + 128)
int32_t creditsamount(float phase); // scene 3: trunc(88 - sin(phase * c20) * 90)
int32_t doctorshift(float phase);   // scene 4: trunc(sin(phase * c30) * 128)

// Loads the scene's files (when it names them), sets the timer rate, resets
// the frame clock and plays frames until the end test fails or a key waits.
// An end test on the index with a track of no more frames than the limit
// ends when the clock reaches the frame count: the track has played once.
// `frames` is the loaded track's frame count (read here when the scene loads
// its files); `phase` is the production's accumulator, carried across scenes.
void playscene(const SceneParameters& scene, const ScenePictures& pictures, int32_t& frames, float& phase);
