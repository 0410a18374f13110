// Crossfade of two pictures. MulTable[i][j] is (i x j) >> 8 by construction,
// so the six lookups per pixel are computed as products: blue and red share
// one 32-bit multiply (each product is below 65536 and stays in its own half),
// green takes another. No pixel depends on another, so the loop vectorises
// and also runs in place.
#include "image/effects.h"
#include "image/vectorloop.h"

namespace {

// (colour byte x weight) >> 8 for the three colour bytes of p, packed in place.
inline uint32_t scalecolour(uint32_t p, uint32_t weight)
{
    const uint32_t blue_red = (((p & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t green = (((p & 0x0000FF00u) * weight) >> 8) & 0x0000FF00u;
    return blue_red | green;
}

} // namespace

PIXELKERNEL void crossfade(const uint32_t* first, const uint32_t* second, Image32 destination, int32_t n, int32_t amount)
{
    const uint32_t a = static_cast<uint32_t>(amount < 0 ? 0 : amount > 255 ? 255 : amount);
    const uint32_t b = 255 - a;
    // Each colour sum is at most 254, so bytes never carry into each other.
    vectorloop(n, [&](int32_t k) { destination[k] = scalecolour(first[k], a) + scalecolour(second[k], b); });
}
