// The scene tables and counters, and the operations that fill and empty them.
#include "scene/scene.h"

#include <cstdlib>

#include "pipeline/litcache.h"
#include "scene/scenestop.h"

SceneObject objects[maxobjects];
Omnilight omnilights[maxomnilights];
Track tracks[maxtracks];

int32_t numobjects;
int32_t numomnilights;
int32_t numtracks;
int32_t totalface;
int32_t totalpoint;

// Sizes the eleven arrays of slot n and nothing else: name, numfaces, numpoints and the two flags
// keep their old values. The last argument of each allocarray call is the number memerror prints
// if that array fails.
void allocobject(int32_t n, int32_t faces, int32_t points)
{
    SceneObject& o = objects[n];
    // A slot reused by a later scene gives back the arrays of the earlier one.
    freeobject(n);
    allocarray(o.pa, faces, 1);
    allocarray(o.pb, faces, 2);
    allocarray(o.pc, faces, 3);
    allocarray(o.tu, points, 4);
    allocarray(o.tv, points, 5);
    allocarray(o.x, points, 6);
    allocarray(o.y, points, 7);
    allocarray(o.z, points, 8);
    allocarray(o.nx, points, 9);
    allocarray(o.ny, points, 10);
    allocarray(o.nz, points, 11);
}

// Also works on a slot that was never filled: the global table starts zeroed, free ignores null,
// and freearray leaves null behind, so a second call frees nothing twice.
void freeobject(int32_t n)
{
    SceneObject& o = objects[n];
    freearray(o.pa);
    freearray(o.pb);
    freearray(o.pc);
    freearray(o.tu);
    freearray(o.tv);
    freearray(o.x);
    freearray(o.y);
    freearray(o.z);
    freearray(o.nx);
    freearray(o.ny);
    freearray(o.nz);
    forgetlitobject(n);
}

// Releases the object arrays but only resets the track count; a track's arrays stay allocated
// until alloctrack reuses the slot and frees them.
void freescene()
{
    for (int32_t n = 0; n < numobjects; n++)
        freeobject(n);
    // The loop above is bounded by this counter, so it is cleared only afterwards.
    numobjects = 0;
    numomnilights = 0;
    numtracks = 0;
    totalface = 0;
    totalpoint = 0;
}

void alloctrack(int32_t t, int32_t elements)
{
    Track& k = tracks[t];
    freetrack(t);
    allocarray(k.px, elements, 12);
    allocarray(k.py, elements, 13);
    allocarray(k.pz, elements, 14);
    allocarray(k.tx, elements, 15);
    allocarray(k.ty, elements, 16);
    allocarray(k.tz, elements, 17);
    allocarray(k.roll, elements, 18);
}

void freetrack(int32_t t)
{
    Track& k = tracks[t];
    freearray(k.px);
    freearray(k.py);
    freearray(k.pz);
    freearray(k.tx);
    freearray(k.ty);
    freearray(k.tz);
    freearray(k.roll);
}

void newomnilight(float x, float y, float z, int32_t sizesource)
{
    // The table holds maxomnilights lights; later ones are ignored and draw
    // no random colour.
    if (numomnilights >= maxomnilights)
        return;
    Omnilight& l = omnilights[numomnilights];
    l.x = x;
    l.y = y;
    l.z = z;
    const float scale = 1.0f / 32767.0f;
    // Three separate statements fix the draw order as blue, green, red. Reordering them would give
    // the same seed different colours.
    l.b = static_cast<float>(nextrandom()) * scale;
    l.g = static_cast<float>(nextrandom()) * scale;
    l.r = static_cast<float>(nextrandom()) * scale;
    // The division is done in integers before the conversion, so a sizesource of 1003 gives 250,
    // not 250.75.
    l.size = static_cast<float>(sizesource / 4);
    numomnilights++;
}
