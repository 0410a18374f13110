// The per-pixel loops of the 2D effects. Their bodies (pixelloops.h) are
// built twice: for the baseline processor in pixelkernels.cpp and for AVX2
// in pixelkernels_avx2.cpp; the effects take the AVX2 build where vectorpath
// allows it. Both give the same pixels: the loops are integer arithmetic.
#pragma once

#include <cstdint>

// destination[k] = first[k] x a + second[k] x b per colour byte, each >> 8.
void crossfadepixels(const uint32_t* first, const uint32_t* second, uint32_t* destination, int32_t n, uint32_t a,
                     uint32_t b);
// out[k] = in[k]'s colour where all three of its colour bytes are nonzero.
void overlaypixels(const uint32_t* in, uint32_t* out, int32_t n);
// The vertical pass of bilinear scaling: rows top and bottom, mixed
// horizontally (blue in the low and red in the high half of bluered),
// weighted 255 - wy and wy.
void mixpixels(const uint32_t* topbluered, const uint32_t* topgreen, const uint32_t* bottombluered,
               const uint32_t* bottomgreen, uint32_t wy, int32_t count, uint32_t* out);

void crossfadepixelsavx2(const uint32_t* first, const uint32_t* second, uint32_t* destination, int32_t n, uint32_t a,
                         uint32_t b);
void overlaypixelsavx2(const uint32_t* in, uint32_t* out, int32_t n);
void mixpixelsavx2(const uint32_t* topbluered, const uint32_t* topgreen, const uint32_t* bottombluered,
                   const uint32_t* bottomgreen, uint32_t wy, int32_t count, uint32_t* out);
