// Meshes in the engine's world: x to the right and y up when the camera
// looks along +z, distances in world units (100 to a metre in these
// scenes). A triangle (a, b, c) faces the side that (b - a) x (c - a)
// points to: that is the side from which the engine draws it (its screen
// area is then zero or negative, kept by drawfront). Texture coordinates
// are texels of a 256 x 256 texture, v growing down the picture.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scenefiles/writer.h"

namespace content {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalised(Vec3 a) { return a * (1.0f / length(a)); }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Uv {
    float u = 0, v = 0;
};

struct Mesh {
    Mesh() = default;
    explicit Mesh(std::string object_name, bool is_mapped = true) : name(std::move(object_name)), mapped(is_mapped) {}

    std::string name;
    bool mapped = true;
    std::vector<Vec3> points;
    std::vector<Uv> uvs; // one per point (ignored when unmapped)
    std::vector<std::array<int32_t, 3>> faces;

    int32_t point(Vec3 p, Uv uv = {});
    void face(int32_t a, int32_t b, int32_t c) { faces.push_back({a, b, c}); }
    // Adds another mesh's points and faces.
    void append(const Mesh& other);
};

// A grid of nu x nv cells from `origin` along `right` and `down` (each the
// whole side). Faces the side that right x down points to, the side from
// which `right` runs to the right and `down` downwards; the texture runs
// from uv0 at the origin to uv1 at the far corner. `keep(i, j)` may drop
// cells (for openings).
template <class Keep>
void grid(Mesh& m, Vec3 origin, Vec3 right, Vec3 down, int nu, int nv, Uv uv0, Uv uv1, Keep keep)
{
    const int32_t base = static_cast<int32_t>(m.points.size());
    for (int j = 0; j <= nv; j++)
        for (int i = 0; i <= nu; i++) {
            const float s = static_cast<float>(i) / static_cast<float>(nu), t = static_cast<float>(j) / static_cast<float>(nv);
            m.point(origin + right * s + down * t, {uv0.u + (uv1.u - uv0.u) * s, uv0.v + (uv1.v - uv0.v) * t});
        }
    for (int j = 0; j < nv; j++)
        for (int i = 0; i < nu; i++) {
            if (!keep(i, j))
                continue;
            const int32_t tl = base + j * (nu + 1) + i, tr = tl + 1, bl = tl + nu + 1, br = bl + 1;
            m.face(tl, tr, br);
            m.face(tl, br, bl);
        }
}

inline void grid(Mesh& m, Vec3 origin, Vec3 right, Vec3 down, int nu, int nv, Uv uv0, Uv uv1)
{
    grid(m, origin, right, down, nu, nv, uv0, uv1, [](int, int) { return true; });
}

// Texture placement of a box: every face maps `texels` texels per world
// unit from the texture origin `at`, so that boxes of one size look alike.
struct BoxMapping {
    Uv at{};
    float texels_per_unit = 1;
    // When set, every face is mapped once onto this rectangle instead.
    bool fit = false;
    Uv fit0{}, fit1{};
    // Faces longer than this are cut into cells, so that the painter's sort
    // (by each triangle's farthest corner) orders them with their
    // neighbours; 0 keeps one quad per face.
    float max_cell = 0;
};

// A quad through the corners in loop order, wound to face `facing`.
void quad(Mesh& m, std::array<Vec3, 4> corners, std::array<Uv, 4> uvs, Vec3 facing);

// Faces of a box, for leaving some out.
enum BoxFace : unsigned { box_front = 1, box_back = 2, box_left = 4, box_right = 8, box_top = 16, box_bottom = 32 };

// An axis-aligned box between corners lo and hi with its own points on every
// face (flat normals), except the faces in `skip`. Faces outward, or inward
// (a room seen from inside). Front is the -z face.
void box(Mesh& m, Vec3 lo, Vec3 hi, const BoxMapping& mapping, bool inward = false, unsigned skip = 0);

// A surface of revolution round the vertical axis through `centre`: the
// profile lists (radius, height) from top to bottom; `segments` around.
// Faces outward. u runs once round in `u_repeat` texture widths, v from v0
// at the top to v1 at the bottom. A profile point of radius 0 closes it.
void lathe(Mesh& m, Vec3 centre, const std::vector<std::array<float, 2>>& profile, int segments, float u_repeat,
           float v0, float v1);

// The same round any axis: profile heights are measured from `base` along
// the unit vector `axis`.
void lathe_along(Mesh& m, Vec3 base, Vec3 axis, const std::vector<std::array<float, 2>>& profile, int segments,
                 float u_repeat, float v0, float v1);

// A limb from a (radius ra) to b (radius rb) with rounded ends.
void capsule(Mesh& m, Vec3 a, Vec3 b, float ra, float rb, int segments, float v0, float v1);

// Shortest distance from p to the triangle (a, b, c).
float distance_to_triangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c);

// A ring of `segments` round a horizontal axis: an arch band through the
// points at angle 0 .. pi of a circle of `radius` in the plane z = centre.z,
// with a square cross-section of `thickness`. Faces outward from its own core.
void arch_band(Mesh& m, Vec3 centre, float radius, float thickness, int segments, const BoxMapping& mapping);

// The mesh as a scene file object, positions divided by `scale` (the
// engine multiplies them back while loading).
scenefiles::Object to_file_object(const Mesh& m, float scale);

} // namespace content
