// Texture coordinates kept small: the engine's texture tiles (it takes the
// texel coordinates modulo 256), so moving a face's coordinates by whole
// repeats of the texture leaves its picture as it is, while the fillers'
// 16.16 arithmetic holds coordinates only up to about +-32768 texels.
#pragma once

#include "convert/world_scene.h"

namespace convert {

// The texel coordinates the fillers' arithmetic holds.
constexpr float coordinate_reach = 32767.0f;

struct RepeatsMoved {
    size_t points_added = 0;       // points split off for faces at other repeats
    size_t faces_beyond_reach = 0; // faces whose own range is too wide to fit
};

// Moves each face whose coordinates reach beyond 32 repeats (256 texels
// each) from 0 towards 0 by whole repeats, so that the middle of their range
// lies in 0..256; nearer faces stay as they are. A point that faces need at
// different repeats is split into one point per repeat.
RepeatsMoved keep_coordinates_near_zero(Mesh& mesh);

} // namespace convert
