// Hoare quicksort of the face order by depth key, far to near.
#include "pipeline/sort.h"

#include "scene/renderlist.h"

void sortrange(int32_t lo, int32_t hi)
{
    // After partitioning, lo..j and i..hi are disjoint (j < i), so sorting
    // them in either order gives the same result: recurse into the smaller
    // part and loop on the larger, which bounds the stack by log2 of the count.
    for (;;) {
        const int32_t pivot = depthkey[order[(lo + hi) >> 1]];
        int32_t i = lo, j = hi;
        while (i <= j) {
            while (depthkey[order[i]] > pivot)
                i++;
            while (depthkey[order[j]] < pivot)
                j--;
            if (i <= j) {
                const int32_t swap = order[i];
                order[i] = order[j];
                order[j] = swap;
                i++;
                j--;
            }
        }
        const bool left = lo < j, right = i < hi;
        if (left && right) {
            if (j - lo < hi - i) {
                sortrange(lo, j);
                lo = i;
            } else {
                sortrange(i, hi);
                hi = j;
            }
        } else if (left) {
            hi = j;
        } else if (right) {
            lo = i;
        } else {
            return;
        }
    }
}

void sortlist3d()
{
    if (curface > 0)
        sortrange(0, curface - 1);
}
