// Writes object scene files (.32d) and camera track files (.tja) from plain
// value types. Everything here is in FILE coordinates and file order: a
// position is (first, second, third) and the engine reads it as world
// x = first, y = third, z = second; a triangle (first, second, third) becomes
// the engine's (pa, pb, pc) = (first, third, second), which reverses its
// winding. `from_world` and `triangle_from_world` convert from the engine's
// view so that content can be made in world coordinates with +y up.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scenefiles {

using Bytes = std::vector<uint8_t>;

struct Vec3 {
    float first = 0, second = 0, third = 0;
};

struct Uv {
    float u = 0, v = 0; // texels of a 256 x 256 texture
};

struct Triangle {
    int32_t first = 0, second = 0, third = 0; // point numbers, 0-based
};

struct Object {
    std::string name;              // at most 255 bytes
    bool mapped = false;           // true: every point carries a Uv
    std::vector<Vec3> points;
    std::vector<Uv> uvs;           // one per point when mapped, else empty
    std::vector<Triangle> triangles;
};

struct Light {
    std::string name;
    Vec3 position;
    uint8_t flag = 0; // 0 = used by the engine; any other value = dropped
};

struct Camera {
    std::string name;
    std::array<uint16_t, 10> values{}; // read past by the engine
};

// A scene file is written as its cameras, then its objects, then its lights.
struct Scene32d {
    std::vector<Object> objects;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
};

struct TrackFrame {
    Vec3 position;
    Vec3 target;
    float roll = 0; // degrees
};

struct Track {
    std::vector<TrackFrame> frames;
};

// World (x, y, z) with +y up as a file position, and a world-order triangle
// (front face counter-clockwise as the engine sees it) as a file triangle.
constexpr Vec3 from_world(float x, float y, float z) { return {x, z, y}; }
constexpr Triangle triangle_from_world(int32_t a, int32_t b, int32_t c) { return {a, c, b}; }

inline constexpr char magic_32d[] = "Zo2-File.";
inline constexpr char magic_tja[] = "TJA-File.";

// Chunk encoders, appending to `out`; they throw std::invalid_argument for a
// name over 255 bytes or a mapped object whose uvs do not match its points.
void append_camera(Bytes& out, const Camera& camera);
void append_object(Bytes& out, const Object& object);
void append_light(Bytes& out, const Light& light);

// Whole files. `encode_track` writes frames.size() as the frame count; the
// second form writes `frame_count` whatever number of records follow.
Bytes encode_32d(const Scene32d& scene);
Bytes encode_track(const Track& track);
Bytes encode_track(const Track& track, int32_t frame_count);

// Write bytes to a file through `aside_path` and a rename; throws
// std::runtime_error naming the file and the system's reason on failure,
// leaving an earlier file at `path` as it was.
std::filesystem::path aside_path(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void save_32d(const std::filesystem::path& path, const Scene32d& scene);
void save_tja(const std::filesystem::path& path, const Track& track);

} // namespace scenefiles
