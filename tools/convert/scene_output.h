// A WorldScene as the project's scene files: world positions times one fixed
// scale, in the files' coordinate order (the engine reads x = first,
// y = third, z = second), triangles in the engine's corner order.
#pragma once

#include "convert/world_scene.h"
#include "scenefiles/writer.h"

namespace convert {

scenefiles::Scene32d scene_file(const WorldScene& scene, float scale);
scenefiles::Track track_file(const std::vector<CameraFrame>& frames, float scale);

// A camera circling the scene once in `seconds` at `rate` frames a second,
// a little above its centre and far enough away to see all of it.
std::vector<CameraFrame> orbit(const WorldScene& scene, double seconds, double rate);

} // namespace convert
