// Object submission: transform, light, clip and cull one scene object into
// the frame's render lists.
#pragma once

#include <cstdint>

#include "core/settings.h"

// Append object n, translated by (ox, oy, oz) (the negated camera position),
// with draw mode `drawmode`: its points (modes 3, 4, 5, 10, 14, and 11 when the
// object is not double-sided), the faces that survive clipping, winding and
// depth tests, and one entry naming `texture` when any face survived.
// Stops the program when the lists are not initialised, when all entries are
// in use, when a face names a point the object did not submit, and when the
// frame would need more points or faces than the lists hold (nothing is
// written past them).
void addobject3d(int32_t n, float ox, float oy, float oz, int32_t drawmode, Image32 texture);
