// The 2D effects' pixel loops for the baseline processor.
#include "image/pixelkernels.h"

#include "image/pixelloops.h"

DEFINEPIXELKERNELS()
