// Crossfade of two pictures. MulTable[i][j] is (i x j) >> 8 by construction,
// so the six lookups per pixel are computed as products (pixelloops.h; the
// DOS build looks them up in tables of the two weights' products). No pixel
// depends on another, so the loop vectorises and also runs in place.
#include "core/vectorpaths.h"
#include "image/effects.h"
#include "image/pixelkernels.h"

void crossfade(const uint32_t* first, const uint32_t* second, Image32 destination, int32_t n, int32_t amount)
{
    const uint32_t a = static_cast<uint32_t>(amount < 0 ? 0 : amount > 255 ? 255 : amount);
    const uint32_t b = 255 - a;
#if VEDA_SSE2
    if (vectorpath >= VectorPath::avx2) {
        crossfadepixelsavx2(first, second, destination, n, a, b);
        return;
    }
#endif
    crossfadepixels(first, second, destination, n, a, b);
}
