// The span fillers stated plainly: one triangle walk, one value at a time in
// scalar float and int32 arithmetic, one pixel at a time, as the fillers'
// rules say. The fast fillers carry their values in vector lanes, batch
// their spans and draw several pixels per pass; they must give the same
// frame, bit for bit.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace rastertest {

// Each draws the face in FaceSetup as the filler of its mode does, at the
// current DisplayState size; the perspective ones with spanlength and
// spanshift and LightTable as buildtables left them.
void referenceaffine(Image32 frame, const uint32_t* image);  // mode 3
void referencepersp(Image32 frame, const uint32_t* image);   // mode 4
void referencelit(Image32 frame, const uint32_t* image);     // mode 5
void referenceglass(Image32 frame, const uint32_t* image);   // mode 10
// Mode 11 into the given depth and id buffers.
void referencedepthid(Image32 frame, uint32_t value, int32_t faceno, float* depth, int32_t* id);

} // namespace rastertest
