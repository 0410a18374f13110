// The bodies of the 2D effects' pixel loops, included by one source file per
// instruction set (pixelkernels.cpp, pixelkernels_avx2.cpp): the anonymous
// namespace keeps every copy in the file compiled for its instruction set.
#pragma once

#include <cstdint>

#include "image/vectorloop.h"

namespace {

// (colour byte x weight) >> 8 for the three colour bytes of p, packed in place:
// blue and red share one 32-bit multiply (each product is below 65536 and
// stays in its own half), green takes another.
inline uint32_t scalecolour(uint32_t p, uint32_t weight)
{
    const uint32_t blue_red = (((p & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t green = (((p & 0x0000FF00u) * weight) >> 8) & 0x0000FF00u;
    return blue_red | green;
}

inline void crossfadeloop(const uint32_t* first, const uint32_t* second, uint32_t* destination, int32_t n,
                          uint32_t a, uint32_t b)
{
    // Each colour sum is at most 254, so bytes never carry into each other.
    vectorloop(n, [&](int32_t k) { destination[k] = scalecolour(first[k], a) + scalecolour(second[k], b); });
}

// A picture pixel with all three colour bytes nonzero replaces the frame
// pixel's colour; any other leaves the frame pixel as it is.
inline bool opaque(uint32_t p) { return (p & 0x0000FFu) != 0 && (p & 0x00FF00u) != 0 && (p & 0xFF0000u) != 0; }

inline void overlayloop(const uint32_t* in, uint32_t* out, int32_t n)
{
#if VEDA_SSE2
    // Vector lanes write every pixel, the kept ones unchanged.
    vectorloop(n, [&](int32_t k) { out[k] = opaque(in[k]) ? (out[k] & 0xFF000000u) | (in[k] & 0x00FFFFFFu) : out[k]; });
#else
    // One pixel at a time, only the opaque ones (most of the pictures is not)
    // are read back and written.
    for (int32_t k = 0; k < n; k++)
        if (opaque(in[k]))
            out[k] = (out[k] & 0xFF000000u) | (in[k] & 0x00FFFFFFu);
#endif
}

inline void mixloop(const uint32_t* topbluered, const uint32_t* topgreen, const uint32_t* bottombluered,
                    const uint32_t* bottomgreen, uint32_t wy, int32_t count, uint32_t* out)
{
    const uint32_t wt = 255 - wy;
    vectorloop(count, [&](int32_t i) {
        const uint32_t blue = ((topbluered[i] & 0xFFFF) * wt + (bottombluered[i] & 0xFFFF) * wy) >> 16;
        const uint32_t red = ((topbluered[i] >> 16) * wt + (bottombluered[i] >> 16) * wy) >> 16;
        const uint32_t green = (topgreen[i] * wt + bottomgreen[i] * wy) >> 16;
        out[i] = red << 16 | green << 8 | blue;
    });
}

} // namespace

// The entry points of one build (pixelkernels.h), named with `suffix`.
#define DEFINEPIXELKERNELS(suffix)                                                                            \
    void crossfadepixels##suffix(const uint32_t* first, const uint32_t* second, uint32_t* destination,          \
                                 int32_t n, uint32_t a, uint32_t b)                                             \
    {                                                                                                           \
        crossfadeloop(first, second, destination, n, a, b);                                                     \
    }                                                                                                           \
    void overlaypixels##suffix(const uint32_t* in, uint32_t* out, int32_t n) { overlayloop(in, out, n); }       \
    void mixpixels##suffix(const uint32_t* topbluered, const uint32_t* topgreen, const uint32_t* bottombluered, \
                           const uint32_t* bottomgreen, uint32_t wy, int32_t count, uint32_t* out)               \
    {                                                                                                           \
        mixloop(topbluered, topgreen, bottombluered, bottomgreen, wy, count, out);                              \
    }
