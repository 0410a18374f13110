// Keyed overlay of a 320-pixel-wide picture onto the frame with a horizontal
// shift: only the frame columns whose shifted source column lies inside the
// picture are visited, so no read or write leaves the 320 x 200 area.
#include <algorithm>

#include "core/vectorpaths.h"
#include "image/effects.h"
#include "image/pixelkernels.h"

void overlay(const uint32_t* picture, Image32 frame, int32_t shift)
{
    // Frame column k shows picture column k + shift.
    if (shift <= -overlaywidth || shift >= overlaywidth)
        return;
    const int32_t first = std::max(0, -shift);
    const int32_t end = std::min(overlaywidth, overlaywidth - shift);
    for (int32_t r = 0; r < overlayheight; r++) {
        const uint32_t* in = picture + r * overlaywidth + first + shift;
        uint32_t* out = frame + r * overlaywidth + first;
#if VEDA_SSE2
        if (vectorpath >= VectorPath::avx2) {
            overlaypixelsavx2(in, out, end - first);
            continue;
        }
#endif
        overlaypixels(in, out, end - first);
    }
}
