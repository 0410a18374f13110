// Whole-frame 2D operations on Image32 pictures: crossfade, bilinear scaling
// and the keyed overlay. All are integer-exact and allocate nothing.
#pragma once

#include <cstdint>

#include "core/settings.h"

// The overlay's fixed geometry: picture and frame are both read as rows of
// exactly 320 pixels, and rows 0 to 199 are touched.
constexpr int32_t overlaywidth = 320;
constexpr int32_t overlayheight = 200;

// destination = MulTable[amount][first] + MulTable[255 - amount][second] per
// colour byte, for n pixels; the top byte becomes 0. Amounts outside 0 to 255
// are taken as the nearer end. The destination may be one of the sources.
void crossfade(const uint32_t* first, const uint32_t* second, Image32 destination, int32_t n, int32_t amount);

// Bilinear resampling of the whole sw x sh source into dw x dh destination
// pixels with 8.8 fixed-point steps. The source is one run of pixels: a right
// neighbour past the end of a row is the next row's first pixel, and any
// neighbour past the last pixel is the last pixel. Nothing is written when
// either size is empty.
void scaleimage(const uint32_t* source, Image32 destination, int32_t sw, int32_t sh, int32_t dw, int32_t dh);

// Copies the picture's pixels into the frame, shifted left by `shift` columns
// (right when negative); a pixel with any zero colour byte is transparent, and
// frame pixels keep their top byte. Both must hold at least overlaywidth x
// overlayheight pixels with rows of overlaywidth.
void overlay(const uint32_t* picture, Image32 frame, int32_t shift);
