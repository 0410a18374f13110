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

// Where the quicksort leaves the faces of two or three keys, without its
// branches; ranges this short are half of all it partitions. Two keys a, b
// change places unless b < a. Three keys a, b, c (pivot b) end up as
// a > b, c < b: a b c        a <= b, c < b:  c >= a ? b c a : b a c
// a > b, c >= b: c >= a ? c a b : a c b     a <= b, c >= b: c b a
void sortfew(const int32_t* key, int32_t* face, int32_t lo, int32_t hi)
{
    const int32_t a = key[lo], b = key[lo + 1];
    const int32_t f0 = face[lo], f1 = face[lo + 1];
    if (hi == lo + 1) {
        const bool swap = b >= a;
        face[lo] = swap ? f1 : f0;
        face[lo + 1] = swap ? f0 : f1;
        return;
    }
    // By (a > b) + 2 (c < b) + 4 (c >= a): the positions the three faces come
    // from, two bits each, first face lowest. Cases 0 and 7 cannot occur.
    constexpr uint8_t places[8] = {
        0b000110, // c b a
        0b011000, // a c b
        0b100001, // b a c
        0b100100, // a b c
        0b000110, // c b a
        0b010010, // c a b
        0b001001, // b c a
        0b100100, // a b c
    };
    const int32_t c = key[lo + 2];
    const uint8_t from = places[(a > b) | (c < b) << 1 | (c >= a) << 2];
    const int32_t f[3] = {f0, f1, face[lo + 2]};
    face[lo] = f[from & 3];
    face[lo + 1] = f[from >> 2 & 3];
    face[lo + 2] = f[from >> 4];
}

void quicksort(int32_t* key, int32_t* face, int32_t lo, int32_t hi);

// A part of two or more faces the partitioning left: short ones without the
// call.
void sortpart(int32_t* key, int32_t* face, int32_t lo, int32_t hi)
{
    if (hi - lo < 3)
        sortfew(key, face, lo, hi);
    else
        quicksort(key, face, lo, hi);
}

void quicksort(int32_t* key, int32_t* face, int32_t lo, int32_t hi)
{
    // After partitioning, lo..j and i..hi are disjoint (j < i), so sorting
    // them in either order gives the same result: recurse into the smaller
    // part and loop on the larger, which bounds the stack by log2 of the count.
    for (;;) {
        if (hi - lo < 3) {
            sortfew(key, face, lo, hi); // the keys of a sorted range are not read again
            return;
        }
        const int32_t pivot = key[(lo + hi) >> 1];
        int32_t i = lo, j = hi;
        while (i <= j) {
            // Two keys a step. Each scan has a key ahead that stops it (the
            // pivot's, or one a swap left there), so the second key it reads
            // past a key that does not stop it lies in the range.
            for (; key[i] > pivot; i += 2)
                if (!(key[i + 1] > pivot)) {
                    i++;
                    break;
                }
            for (; key[j] < pivot; j -= 2)
                if (!(key[j - 1] < pivot)) {
                    j--;
                    break;
                }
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
                sortpart(key, face, lo, j);
                lo = i;
            } else {
                sortpart(key, face, i, hi);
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
