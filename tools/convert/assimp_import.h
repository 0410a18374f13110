// Import of a 3D file through the Open Asset Import Library into a
// WorldScene: every mesh of every node as one object (triangles only, with
// the texture coordinates of its material's first texture when it has them),
// point lights, and one camera sampled at a fixed rate. What cannot be kept
// is listed in the warnings.
#pragma once

#include <string>
#include <vector>

#include "convert/world_scene.h"

namespace convert {

// The source's up axis: y for the importer's usual frame (it turns a z-up
// format such as 3DS to y up itself), z for files made z-up in a y-up format.
enum class UpAxis { y, z };

struct ImportOptions {
    UpAxis up = UpAxis::y;
    double rate = 18.2;  // camera frames per second
    std::string camera;  // the camera to take; empty: the first
};

// What the importer delivered, before anything was dropped.
struct ImportCounts {
    size_t meshes = 0;          // meshes of the file
    size_t objects = 0;         // meshes placed by the nodes: the objects written
    size_t triangles = 0;       // of all objects
    size_t points = 0;          // of all objects
    size_t other_primitives = 0; // points and lines, dropped
};

using Warnings = std::vector<std::string>;

// False with `error` when the file cannot be read or holds no triangles.
bool import_scene(const std::string& path, const ImportOptions& options, WorldScene& scene, ImportCounts& counts,
                  Warnings& warnings, std::string& error);

// The roll (degrees, the engine's sense) that turns the engine's unrolled
// camera looking along `view` so that its up axis is `up`, both in world axes.
float roll_for(const Vec3& view, const Vec3& up);

} // namespace convert
