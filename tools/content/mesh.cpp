// Mesh building blocks: boxes, surfaces of revolution, arch bands.
#include "mesh.h"

#include <algorithm>
#include <utility>

namespace content {
namespace {

constexpr float pi = 3.14159265f;

// Turns distances on a face into texels: with at.u = 10 and 0.5 texels per unit, s = 50 gives u =
// 35.
Uv planar(const BoxMapping& mapping, float s, float t)
{
    return {mapping.at.u + s * mapping.texels_per_unit, mapping.at.v + t * mapping.texels_per_unit};
}

// One quad face of a box from its top-left corner along right and down.
void box_face(Mesh& m, Vec3 tl, Vec3 right, Vec3 down, const BoxMapping& mapping)
{
    // `fit` stretches the given rectangle over the whole face and ignores `at` and the density.
    // Otherwise the far corner follows from the side lengths, so a larger face shows more of the
    // texture at the same scale.
    const Uv a = mapping.fit ? mapping.fit0 : planar(mapping, 0, 0);
    const Uv b = mapping.fit ? mapping.fit1 : planar(mapping, length(right), length(down));
    auto cells = [&](Vec3 side) {
        // Rounding up keeps cells within max_cell: a side of 250 with a max_cell of 100 gets 3
        // cells of about 83. The minimum of 1 matters for a side of length 0, as grid() divides by
        // the cell count.
        return mapping.max_cell > 0 ? std::max(1, static_cast<int>(std::ceil(length(side) / mapping.max_cell))) : 1;
    };
    grid(m, tl, right, down, cells(right), cells(down), a, b);
}

} // namespace

// Points and texture coordinates grow together, even in an unmapped mesh, so the returned index
// fits both lists.
int32_t Mesh::point(Vec3 p, Uv uv)
{
    points.push_back(p);
    uvs.push_back(uv);
    return static_cast<int32_t>(points.size()) - 1;
}

void Mesh::append(const Mesh& other)
{
    // Must be read before the points are inserted. The other mesh counts from 0, so with 10 points
    // already here its point 2 becomes 12.
    const int32_t base = static_cast<int32_t>(points.size());
    points.insert(points.end(), other.points.begin(), other.points.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (const auto& f : other.faces)
        faces.push_back({f[0] + base, f[1] + base, f[2] + base});
}

void quad(Mesh& m, std::array<Vec3, 4> corners, std::array<Uv, 4> uvs, Vec3 facing)
{
    // A negative product means the loop is wound away from `facing`. Swapping corners 1 and 3
    // reverses it while corner 0 stays, and the texture coordinates move with their corners so
    // that the picture does not shift.
    if (dot(cross(corners[1] - corners[0], corners[2] - corners[0]), facing) < 0) {
        std::swap(corners[1], corners[3]);
        std::swap(uvs[1], uvs[3]);
    }
    int32_t p[4];
    for (size_t i = 0; i < 4; i++)
        p[i] = m.point(corners[i], uvs[i]);
    m.face(p[0], p[1], p[2]);
    m.face(p[0], p[2], p[3]);
}

void box(Mesh& m, Vec3 lo, Vec3 hi, const BoxMapping& mapping, bool inward, unsigned skip)
{
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const Vec3 X{dx, 0, 0}, Y{0, dy, 0}, Z{0, 0, dz};
    const Vec3 down = Y * -1.0f;
    // Outward faces, each seen from outside with its top edge up (top and
    // bottom faces: far edge up).
    struct Side {
        Vec3 tl, right, down;
    };
    // Entry i is left out by bit 1 << i of `skip`, so this order must match the BoxFace values. In
    // each entry right x down points out of the box.
    const std::array<Side, 6> sides = {{
        {{lo.x, hi.y, lo.z}, X, down},          // front (-z)
        {{hi.x, hi.y, hi.z}, X * -1.0f, down},  // back (+z)
        {{lo.x, hi.y, hi.z}, Z * -1.0f, down},  // left (-x)
        {{hi.x, hi.y, lo.z}, Z, down},          // right (+x)
        {{lo.x, hi.y, hi.z}, X, Z * -1.0f},     // top (+y)
        {{lo.x, lo.y, lo.z}, X, Z},             // bottom (-y)
    }};
    for (size_t i = 0; i < sides.size(); i++) {
        const Side& s = sides[i];
        if (skip & (1u << i))
            continue;
        // Starting from the top right corner and running back reverses right x down, and the
        // texture still reads from left to right for a viewer inside.
        if (inward)
            box_face(m, s.tl + s.right, s.right * -1.0f, s.down, mapping); // mirrored: faces inward
        else
            box_face(m, s.tl, s.right, s.down, mapping);
    }
}

void lathe(Mesh& m, Vec3 centre, const std::vector<std::array<float, 2>>& profile, int segments, float u_repeat,
           float v0, float v1)
{
    lathe_along(m, centre, {0, 1, 0}, profile, segments, u_repeat, v0, v1);
}

void lathe_along(Mesh& m, Vec3 base, Vec3 axis, const std::vector<std::array<float, 2>>& profile, int segments,
                 float u_repeat, float v0, float v1)
{
    // e1, e2 span the plane across the axis with e1 x e2 = -axis: then the
    // rings below run so that every face looks away from the axis (for the
    // vertical axis e1 = +x, e2 = +z).
    const Vec3 reference = std::fabs(axis.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    // The reference changes for an axis close to z because the cross product of parallel vectors
    // is zero and could not be normalised. e2 needs no normalising, as e1 and the unit axis are
    // perpendicular.
    const Vec3 e1 = normalised(cross(axis, reference));
    const Vec3 e2 = cross(e1, axis);
    const int32_t first = static_cast<int32_t>(m.points.size());
    const int rings = static_cast<int>(profile.size());
    // Each ring has segments + 1 points: the last repeats the first position with u at its far
    // end, so the texture does not run backwards across the seam. v is spread evenly by ring
    // number, not by height, and the profile needs at least two entries.
    for (int r = 0; r < rings; r++)
        for (int s = 0; s <= segments; s++) {
            const float a = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const float radius = profile[static_cast<size_t>(r)][0], height = profile[static_cast<size_t>(r)][1];
            m.point(base + axis * height + e1 * (radius * std::cos(a)) + e2 * (radius * std::sin(a)),
                    {256.0f * u_repeat * static_cast<float>(s) / static_cast<float>(segments),
                     v0 + (v1 - v0) * static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    for (int r = 0; r + 1 < rings; r++)
        for (int s = 0; s < segments; s++) {
            // With 8 segments a ring has 9 points, so for first = 0, r = 1 and s = 2 the corners
            // are tl 11, tr 12, bl 20 and br 21.
            const int32_t tl = first + r * (segments + 1) + s, tr = tl + 1;
            const int32_t bl = tl + segments + 1, br = bl + 1;
            // On a ring of radius 0 all points coincide, so the triangle with an edge on it would
            // have no area and is left out. The test is > 0 because the poles of capsule() come
            // from a rounded cosine, not an exact zero.
            if (profile[static_cast<size_t>(r)][0] > 0)
                m.face(tl, tr, br);
            if (profile[static_cast<size_t>(r + 1)][0] > 0)
                m.face(tl, br, bl);
        }
}

void capsule(Mesh& m, Vec3 a, Vec3 b, float ra, float rb, int segments, float v0, float v1)
{
    const float len = length(b - a);
    std::vector<std::array<float, 2>> profile;
    // Heights are measured from a towards b, and lathe_along() wants the profile from the top
    // down, so it starts at the pole beyond b. phi falls from 90 degrees to 0, where the radius
    // reaches rb.
    for (int k = 3; k >= 0; k--) { // cap round b
        const float phi = 0.5f * pi * static_cast<float>(k) / 3.0f;
        profile.push_back({rb * std::cos(phi), len + rb * std::sin(phi)});
    }
    // k = 0 and k = 4 are left out because the caps already supply those rings. With ra = 10, rb =
    // 6 and len = 40, k = 1 gives radius 7 at height 30.
    for (int k = 1; k < 4; k++) { // the limb, tapering from rb to ra
        const float t = static_cast<float>(k) / 4.0f;
        profile.push_back({rb + (ra - rb) * t, len * (1.0f - t)});
    }
    for (int k = 0; k <= 3; k++) { // cap round a
        const float phi = 0.5f * pi * static_cast<float>(k) / 3.0f;
        profile.push_back({ra * std::cos(phi), -ra * std::sin(phi)});
    }
    // a and b must differ, since the axis is found by dividing by their distance.
    lathe_along(m, a, normalised(b - a), profile, segments, 1, v0, v1);
}

float distance_to_triangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c)
{
    // Closest point by region tests (after Ericson, Real-Time Collision Detection).
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    // d1 to d6 project p, seen from each corner in turn, onto the edges ab and ac. The tests below
    // reuse them and return at the first region that holds the closest point.
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return length(ap);
    const Vec3 bp = p - b;
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return length(bp);
    // vc, vb and va are the unscaled weights of corners c, b and a. One that is zero or less puts
    // p on or beyond the opposite edge, here ab.
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab, so d1 = 3 and d3 = -1 place the closest point three
    // quarters of the way from a to b.
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return length(p - (a + ab * (d1 / (d1 - d3))));
    const Vec3 cp = p - c;
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return length(cp);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return length(p - (a + ac * (d2 / (d2 - d6))));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    // p lies over the inside of the triangle: dividing by the sum makes the three weights add up
    // to 1, and the weight of a is implied by starting from a.
    const float denom = 1.0f / (va + vb + vc);
    return length(p - (a + ab * (vb * denom) + ac * (vc * denom)));
}

void arch_band(Mesh& m, Vec3 centre, float radius, float thickness, int segments, const BoxMapping& mapping)
{
    // `radius` runs through the middle of the band: radius 100 and thickness 20 reach from 90 to
    // 110, and 10 to either side in z.
    const float h = thickness * 0.5f;
    // Four faces along the band: inner (toward the axis), outer, and the
    // two sides at z - h and z + h.
    for (int s = 0; s < segments; s++) {
        const float a0 = pi * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = pi * static_cast<float>(s + 1) / static_cast<float>(segments);
        auto at = [&](float a, float r, float dz) { return centre + Vec3{r * std::cos(a), r * std::sin(a), dz}; };
        // u is the arc length at the middle radius, used for all four faces: at radius 100 with 4
        // segments and 1 texel per unit, a segment takes about 78.5 texels.
        const float u0 = mapping.at.u + radius * a0 * mapping.texels_per_unit;
        const float u1 = mapping.at.u + radius * a1 * mapping.texels_per_unit;
        const float vt = mapping.at.v, vb = mapping.at.v + thickness * mapping.texels_per_unit;
        auto quad = [&](Vec3 tl, Vec3 tr, Vec3 br, Vec3 bl) {
            // Unlike the namespace's quad(), this local one does not correct the winding, so the
            // calls below must list the corners in the order seen from the visible side.
            const int32_t a = m.point(tl, {u0, vt}), b = m.point(tr, {u1, vt});
            const int32_t c = m.point(br, {u1, vb}), d = m.point(bl, {u0, vb});
            m.face(a, b, c);
            m.face(a, c, d);
        };
        const float ri = radius - h, ro = radius + h;
        // Inner face seen from below: angle grows to the viewer's left.
        quad(at(a1, ri, -h), at(a0, ri, -h), at(a0, ri, h), at(a1, ri, h));
        quad(at(a0, ro, -h), at(a1, ro, -h), at(a1, ro, h), at(a0, ro, h));
        quad(at(a1, ro, -h), at(a0, ro, -h), at(a0, ri, -h), at(a1, ri, -h));
        quad(at(a0, ro, h), at(a1, ro, h), at(a1, ri, h), at(a0, ri, h));
    }
}

scenefiles::Object to_file_object(const Mesh& m, float scale)
{
    scenefiles::Object out;
    out.name = m.name;
    out.mapped = m.mapped;
    // `scale` must not be 0. With a scale of 3, a world x of 600 is passed on as 200.
    const float inverse = 1.0f / scale;
    for (size_t i = 0; i < m.points.size(); i++) {
        const Vec3& p = m.points[i];
        out.points.push_back(scenefiles::from_world(p.x * inverse, p.y * inverse, p.z * inverse));
        // An unmapped mesh leaves the file object's coordinate list empty, although the mesh
        // itself holds one entry per point.
        if (m.mapped)
            out.uvs.push_back({m.uvs[i].u, m.uvs[i].v});
    }
    // Points were copied one for one in order, so the face indices need no offset.
    for (const auto& f : m.faces)
        out.triangles.push_back(scenefiles::triangle_from_world(f[0], f[1], f[2]));
    return out;
}

} // namespace content
