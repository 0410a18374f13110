// The lit values of each scene object, kept from one frame to the next.
//
// Lighting depends only on an object's world positions and normals and on
// the omnilights, none of which the productions change during a scene, while
// the camera moves every frame. A submission that finds the object's points,
// normals and lights exactly as they were when it was last lit copies the
// values it kept instead of lighting every point again; any change, even of
// one bit, lights the object anew. The values are those of lightpoints either
// way.
#pragma once

#include <cstdint>

#include "pipeline/light.h"
#include "scene/scene.h"

// Lit values of every point of scene object n (au, lr, lg, lb of its points
// 0 to numpoints - 1), for the lights `lights`.
void lightobject(int32_t n, const LightSet& lights, float* au, float* lr, float* lg, float* lb);

// Releases what is kept for object n (its arrays are being freed).
void forgetlitobject(int32_t n);
