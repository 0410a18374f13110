// Depth ordering of the frame's faces. There is no depth buffer: the draw
// dispatch paints faces in `order`, so order lists them far to near by
// depthkey (greater key first). Equal keys are left in the order the
// partitioning produces; that order is part of what is drawn.
#pragma once

#include <cstdint>

// Sort order[0 .. curface - 1]; an empty list is left untouched.
void sortlist3d();
// Hoare quicksort of order[lo .. hi] by descending depthkey, in place.
void sortrange(int32_t lo, int32_t hi);
