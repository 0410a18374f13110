// The single global scene: 260 objects, 10 omnilights, 5 camera tracks, and
// the operations that create, prepare and release their contents.
#pragma once

#include <cstdint>

#include "core/settings.h"

constexpr int maxobjects = 260;
constexpr int maxomnilights = 10;
constexpr int maxtracks = 5;

// One triangle mesh in world coordinates. Texture coordinates and normals are
// 16.16 values held in floats; normals have length 8257536 (126 x 65536).
struct SceneObject {
    char name[256];
    int32_t numfaces;
    int32_t numpoints;
    int32_t* pa;
    int32_t* pb;
    int32_t* pc;
    float* x;
    float* y;
    float* z;
    float* nx;
    float* ny;
    float* nz;
    float* tu;
    float* tv;
    uint8_t hasuv;
    uint8_t doublesided;
};

// One point light. The draw dispatch stamps its centre pixel every frame.
struct Omnilight {
    Image32 flare;          // sprite picture, stored by the playback loop
    int32_t stampx, stampy; // pixel stamped in the current frame
    float x, y, z;          // position in world units
    float sx, sy;           // sprite centre this frame (y upward)
    float sw, sh;           // sprite size this frame
    float size;             // flare size: (int)lightrange / 4
    uint32_t stamppixel;    // the stamped frame pixel
    float b, g, r;          // colour in [0, 1], drawn at load
};

// One camera path: seven arrays of one element per frame.
struct Track {
    float* px;
    float* py;
    float* pz;
    float* tx;
    float* ty;
    float* tz;
    float* roll; // degrees
};

extern SceneObject objects[maxobjects];
extern Omnilight omnilights[maxomnilights];
extern Track tracks[maxtracks];

extern int32_t numobjects;
extern int32_t numomnilights;
extern int32_t numtracks;
extern int32_t totalface;
extern int32_t totalpoint;

void allocobject(int32_t n, int32_t faces, int32_t points);
void freeobject(int32_t n);
void freescene();
void alloctrack(int32_t t, int32_t elements);
void freetrack(int32_t t);
void newomnilight(float x, float y, float z, int32_t sizesource);
void prepobject(int32_t n);
[[noreturn]] void memerror(int32_t code);

// The runtime's linear congruential generator (0 to 32767), seeded by initlist3d.
void seedrandom(uint32_t seed);
int32_t nextrandom();

// File readers (object scene file, track file).
void read32dfile(const char* name);
int32_t readtjafile(const char* name);
