// The one record through which the dispatcher hands a face to a filler.
#include "raster/raster.h"

FaceSetupRecord FaceSetup;
