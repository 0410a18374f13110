// The render lists: parallel arrays allocated once with fixed capacities.
#include "scene/renderlist.h"

#include <cstdlib>

#include "core/timer.h"
#include "scene/scene.h"
#include "scene/scenestop.h"

int32_t maxnumfaces, maxnumpoints, maxnumobjs;
int32_t curpoint, curface, objs;

float *sx, *sy, *sz, *au, *av, *tu, *tv, *lr, *lg, *lb;
int32_t *pa, *pb, *pc, *depthkey, *order;
Image32* image;
uint32_t* image2;
int32_t *firstface, *endface;
uint8_t* mode;

uint32_t objectid;

// Allocates on the first call only: while listsready is 1, a later call leaves the arrays and
// capacities as they are, even when it asks for larger ones. New sizes need freelist3d first.
void initlist3d(int32_t faces, int32_t points, int32_t objects)
{
    // Seeding comes before the early return, so a repeated call still restarts the random sequence
    // from the current FrameClock value.
    seedrandom(FrameClock->load());
    if (EngineSettings.listsready == 1)
        return;
    EngineSettings.listsready = 1;
    allocarray(image, objects, 15);
    allocarray(image2, objects, 15);
    // With 260 objects this makes 261 elements, one more than the other object entry arrays get.
    allocarray(mode, int64_t{objects} + 1, 16);
    allocarray(order, faces, 17);
    allocarray(depthkey, faces, 18);
    allocarray(tu, points, 22);
    allocarray(tv, points, 23);
    allocarray(sx, points, 24);
    allocarray(sy, points, 25);
    allocarray(sz, points, 26);
    allocarray(au, points, 27);
    allocarray(av, points, 28);
    allocarray(pa, faces, 30);
    allocarray(pb, faces, 31);
    allocarray(pc, faces, 32);
    allocarray(firstface, objects, 34);
    allocarray(endface, objects, 35);
    allocarray(lb, points, 38);
    allocarray(lg, points, 39);
    allocarray(lr, points, 40);
    maxnumfaces = faces;
    maxnumpoints = points;
    maxnumobjs = objects;
}

// The listsready test makes a second call do nothing. Clearing the flag at the end lets initlist3d
// allocate again.
void freelist3d()
{
    if (EngineSettings.listsready != 1)
        return;
    freearray(image);
    freearray(image2);
    freearray(mode);
    freearray(order);
    freearray(depthkey);
    freearray(tu);
    freearray(tv);
    freearray(sx);
    freearray(sy);
    freearray(sz);
    freearray(au);
    freearray(av);
    freearray(pa);
    freearray(pb);
    freearray(pc);
    freearray(firstface);
    freearray(endface);
    freearray(lb);
    freearray(lg);
    freearray(lr);
    maxnumfaces = 0;
    maxnumpoints = 0;
    maxnumobjs = 0;
    EngineSettings.listsready = 0;
}

// Empties the lists through their counters alone; the old array contents stay in memory.
void clearlist3d()
{
    curface = 0;
    curpoint = 0;
    objs = 0;
}
