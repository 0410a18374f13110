// The 3D pipeline as the scene playback loop calls it each frame:
// setcamera, addobject3d per object, addlight3d per omnilight, sortlist3d.
#pragma once

#include "pipeline/camera.h"
#include "pipeline/light.h"
#include "pipeline/sort.h"
#include "pipeline/submit.h"
