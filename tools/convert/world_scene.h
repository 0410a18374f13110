// A scene as the converter hands it from the importer to the writer: meshes,
// point lights and camera frames in the engine's world axes (x right, y up,
// z forward, left-handed) and in the source's units. Triangles are in the
// engine's corner order: a front face runs clockwise on the screen (y up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace convert {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Mesh {
    std::string name;
    std::vector<Vec3> points;
    std::vector<float> u, v;              // texels of a 256 x 256 texture, one per point when mapped
    std::vector<int32_t> a, b, c;         // triangle corners
    bool mapped = false;
    std::string texture;                  // the source's texture file for the mapping, when it names one
    int texture_image = -1;               // its picture in WorldScene::textures; -1: none could be read

    size_t faces() const { return a.size(); }
};

struct PointLight {
    std::string name;
    Vec3 position;
};

struct CameraFrame {
    Vec3 position;
    Vec3 target;
    float roll = 0; // degrees, the engine's sense: positive turns the right axis toward the negative up axis
};

// A material's texture, read and scaled to the engine's 256 x 256.
struct TextureImage {
    std::string source;       // the name the materials give it
    std::vector<uint8_t> rgb; // 256 x 256 pixels, rows top first
};

struct WorldScene {
    std::vector<Mesh> meshes;
    std::vector<TextureImage> textures;
    std::vector<PointLight> lights;
    std::string camera_name;
    std::vector<CameraFrame> camera; // sampled frames; one frame for a still camera; empty: no camera
};

// Smallest box around every mesh point; false when there are none.
bool scene_bounds(const WorldScene& scene, Vec3& low, Vec3& high);

} // namespace convert
