// The main production's scenes and textures.
#include "tarnis/sceneloop.h"

// Holds the data that drives the playback loop: the bitmap of each texture slot, and how each
// scene loads, moves, draws and ends. Scene 1 gives object i slot i mod 9, so slot 9 is never
// reached that way, while scenes 2 to 4 draw every object with slot 8. Scenes 2 and 3 render into
// frame 1 and crossfade into frame 0; scenes 1 and 4 lay their overlay straight on frame 0. The
// preloaded scene must stay first, because program_main loads showscenes[0] before playback
// starts.
const char* const texturefiles[10] = {"ashwood.bmp", "brume4.bmp", "brume4.bmp", "plinta.bmp", "brume5.bmp",
                                      "ashwood.bmp", "text01.bmp", "kirke.bmp",  "bah.bmp",    "glyph32.bmp"};

// Frames 0 and 1 are the production's frame images A and B. Scene 1 plays
// the chapel read at start-up, at smpg_play's timer rate.
const SceneParameters showscenes[4] = {
    {.scenefile = "chapel3.32d", .trackfile = "chapel3.tja", .preloaded = true, .scale = 5.0f, .perspective = 1.0f,
     .nearclip = 100.0f, .timerrate = 0, .rule = IndexRule::cyclic, .window = 0, .end = EndTest::onindex,
     .limit = 800, .phasestep = 1.0f, .cleared = {0, -1}, .render = 0, .fixedtexture = -1,
     .effect = Effect::overlay, .output = 0},
    {.scenefile = "roa.32d", .trackfile = "roa.tja", .preloaded = false, .scale = 1.0f, .perspective = 0.77f,
     .nearclip = 100.0f, .timerrate = 50, .rule = IndexRule::jittered, .window = 400, .end = EndTest::onclock,
     .limit = 200, .phasestep = 4.0f, .cleared = {1, -1}, .render = 1, .fixedtexture = 8,
     .effect = Effect::crossfadeoverlay, .output = 0},
    {.scenefile = "boxworld.32d", .trackfile = "boxworld.tja", .preloaded = false, .scale = 3.0f,
     .perspective = 0.77f, .nearclip = 100.0f, .timerrate = 0, .rule = IndexRule::windowed, .window = 500,
     .end = EndTest::onclock, .limit = 200, .phasestep = 1.0f, .cleared = {0, 1}, .render = 1, .fixedtexture = 8,
     .effect = Effect::crossfade, .output = 0},
    {.scenefile = "yoman.32d", .trackfile = "yoman.tja", .preloaded = false, .scale = 5.0f, .perspective = 0.77f,
     .nearclip = 200.0f, .timerrate = 40, .rule = IndexRule::cyclic, .window = 0, .end = EndTest::onclock,
     .limit = 340, .phasestep = 8.0f, .cleared = {0, -1}, .render = 0, .fixedtexture = 8,
     .effect = Effect::slidingoverlay, .output = 0},
};
