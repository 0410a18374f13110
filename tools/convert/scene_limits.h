// What the engine can hold: 260 objects and 10 omnilights in its scene tables,
// and per frame the productions' render lists of 40000 points and 40000 faces.
// Every object's points are in the lists each frame, each light's flare takes
// two points and a face, and near-plane clipping adds up to two points and a
// face per cut triangle, for which a reserve is kept free.
#pragma once

#include <cstddef>

#include "convert/assimp_import.h"
#include "convert/world_scene.h"

namespace convert {

constexpr size_t render_list_capacity = 40000;
constexpr size_t clipping_reserve = 1000;

struct Kept {
    size_t objects = 0, faces = 0, points = 0, lights = 0;
};

// Drops the objects, faces and lights beyond those limits (in file order),
// one warning for each kind of loss. Objects without triangles are left out.
Kept apply_limits(WorldScene& scene, Warnings& warnings);

} // namespace convert
