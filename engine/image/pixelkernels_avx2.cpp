// The 2D effects' pixel loops for processors with AVX2. This file is compiled
// for AVX2 and only called when vectorpath allows it.
#include "core/vectorpaths.h"
#include "image/pixelkernels.h"

#if defined(__AVX2__) && VEDA_SSE2
#include "image/pixelloops.h"

DEFINEPIXELKERNELS(avx2)
#endif
