// Hoare quicksort of the face order by depth key, far to near.
#include "pipeline/sort.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "scene/renderlist.h"

namespace {

// The range being sorted as its keys and face numbers side by side, so that
// the partitioning reads each key without going through order. Every swap
// moves a key with its face, so the face numbers end up exactly as sorting
// order through depthkey leaves them. Grown to the largest range so far.
std::vector<int32_t> keys, faces;

void quicksort(int32_t* key, int32_t* face, int32_t lo, int32_t hi)
{
    // After partitioning, lo..j and i..hi are disjoint (j < i), so sorting
    // them in either order gives the same result: recurse into the smaller
    // part and loop on the larger, which bounds the stack by log2 of the count.
    for (;;) {
        const int32_t pivot = key[(lo + hi) >> 1];
        int32_t i = lo, j = hi;
        while (i <= j) {
            while (key[i] > pivot)
                i++;
            while (key[j] < pivot)
                j--;
            if (i <= j) {
                std::swap(key[i], key[j]);
                std::swap(face[i], face[j]);
                i++;
                j--;
            }
        }
        const bool left = lo < j, right = i < hi;
        if (left && right) {
            if (j - lo < hi - i) {
                quicksort(key, face, lo, j);
                lo = i;
            } else {
                quicksort(key, face, i, hi);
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

} // namespace

void sortrange(int32_t lo, int32_t hi)
{
    if (lo >= hi)
        return; // nothing to move
    const size_t count = static_cast<size_t>(hi - lo) + 1;
    if (keys.size() < count) {
        keys.resize(count);
        faces.resize(count);
    }
    for (size_t k = 0; k < count; k++) {
        faces[k] = order[lo + k];
        keys[k] = depthkey[faces[k]];
    }
    quicksort(keys.data(), faces.data(), 0, static_cast<int32_t>(count) - 1);
    std::copy_n(faces.data(), count, order + lo);
}

void sortlist3d()
{
    if (curface > 0)
        sortrange(0, curface - 1);
}
