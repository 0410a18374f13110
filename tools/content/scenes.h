// The four scenes of tarnis: meshes, omnilights and camera flights, each
// built in world units and written with the scale the production loads it
// with (chapel 5, road 1, boxes 3, figure 5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh.h"
#include "scenefiles/writer.h"

namespace content {

struct SceneLight {
    std::string name;
    Vec3 position;
};

struct Scene {
    float scale = 1;
    std::vector<Mesh> objects;
    // The last light sets the colour of every lit point in the engine's
    // lighting (the others add their flares): it is each scene's key light.
    std::vector<SceneLight> lights;
    scenefiles::Track track;
};

Scene make_chapel();   // chapel3: nave, columns, pews, altar, windows
Scene make_road();     // roa: a road through hills at night
Scene make_boxworld(); // boxworld: streets of crates and towers
Scene make_yoman();    // yoman: a bronze figure on a plinth

// Throws std::runtime_error naming the scene when a track frame puts the
// camera nearer than `clearance` world units to any triangle (the near plane
// would cut it open).
void check_clearance(const std::string& name, const Scene& scene, float clearance);

// The scene's .32d and .tja bytes.
std::vector<std::vector<uint8_t>> encode_scene(const Scene& scene);

} // namespace content
