// The per-frame render lists: parallel arrays of projected points, triangles
// and object entries, allocated once by initlist3d and refilled every frame.
#pragma once

#include <cstdint>

#include "core/settings.h"

extern int32_t maxnumfaces, maxnumpoints, maxnumobjs;
extern int32_t curpoint, curface, objs;

// Point arrays (maxnumpoints elements).
extern float *sx, *sy, *sz, *au, *av, *tu, *tv, *lr, *lg, *lb;
// Face arrays (maxnumfaces elements).
extern int32_t *pa, *pb, *pc, *depthkey, *order;
// Object entry arrays (maxnumobjs elements).
extern Image32* image;
extern uint32_t* image2;
extern int32_t *firstface, *endface;
extern uint8_t* mode;

// Value the mode 11 filler writes for an object's pixels; 0 unless a program sets it.
extern uint32_t objectid;

void initlist3d(int32_t faces, int32_t points, int32_t objects);
void freelist3d();
void clearlist3d();
