// The per-point loops of object submission: projection and lighting of a run
// of points. They give exactly the values of projectpoint and lightpoint (the
// references) for every point; where vectorpath allows AVX they work on eight
// points at a time, SSE2 on four, with the same IEEE single-precision
// operations in the same order.
#pragma once

#include <cstdint>

#include "core/vectorpaths.h"
#include "pipeline/camera.h"
#include "pipeline/light.h"

// Project points 0 .. count - 1 of (x, y, z), each translated by (ox, oy, oz),
// into outx, outy and the depths outz.
void projectpoints(const Projection& projection, const float* x, const float* y, const float* z,
                   float ox, float oy, float oz, int32_t count, float* outx, float* outy, float* outz);

// Light points 0 .. count - 1 at world positions (x, y, z) with stored normals
// (nx, ny, nz) into the intensities au and the light values lr, lg, lb.
void lightpoints(const LightSet& lights, const float* x, const float* y, const float* z,
                 const float* nx, const float* ny, const float* nz, int32_t count, float* au,
                 float* lr, float* lg, float* lb);
