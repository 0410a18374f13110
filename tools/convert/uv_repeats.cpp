// Per-face repeats of the texture coordinates.
#include "convert/uv_repeats.h"

#include <cmath>
#include <map>
#include <utility>

namespace convert {

namespace {

constexpr float repeat = 256.0f;

// Coordinates up to 32 repeats from 0 leave the fillers room for any face
// that reaches no further: such faces keep their numbers, and so exactly
// their pixels (moved, the same texels could round differently at a texel's edge).
constexpr float kept_reach = 32 * repeat;

// The whole repeats to take off one coordinate of a face's three corners:
// none when they lie within kept_reach, else those that bring the middle of
// their range into 0..256, which leaves them at most half the range and one
// repeat from 0.
float repeats_off(float a, float b, float c)
{
    const float low = std::fmin(a, std::fmin(b, c)), high = std::fmax(a, std::fmax(b, c));
    if (low >= -kept_reach && high <= kept_reach)
        return 0;
    return std::floor((low + high) / 2.0f / repeat);
}

} // namespace

RepeatsMoved keep_coordinates_near_zero(Mesh& mesh)
{
    RepeatsMoved moved;
    if (!mesh.mapped)
        return moved;
    using Shift = std::pair<float, float>; // repeats off u and v
    const size_t original = mesh.points.size();
    const std::vector<float> u = mesh.u, v = mesh.v; // as the source gives them
    std::vector<Shift> taken(original);
    std::vector<bool> claimed(original, false);
    std::map<std::pair<int32_t, Shift>, int32_t> copies;
    for (size_t f = 0; f < mesh.faces(); f++) {
        int32_t* corners[3] = {&mesh.a[f], &mesh.b[f], &mesh.c[f]};
        const Shift shift{repeats_off(u[*corners[0]], u[*corners[1]], u[*corners[2]]),
                          repeats_off(v[*corners[0]], v[*corners[1]], v[*corners[2]])};
        for (int32_t* corner : corners) {
            const int32_t p = *corner;
            if (!claimed[p]) { // the first face to use a point moves it
                claimed[p] = true;
                taken[p] = shift;
                mesh.u[p] = u[p] - shift.first * repeat;
                mesh.v[p] = v[p] - shift.second * repeat;
                continue;
            }
            if (taken[p] == shift)
                continue;
            auto [copy, added] = copies.try_emplace({p, shift}, int32_t(mesh.points.size()));
            if (added) {
                mesh.points.push_back(mesh.points[p]);
                mesh.u.push_back(u[p] - shift.first * repeat);
                mesh.v.push_back(v[p] - shift.second * repeat);
            }
            *corner = copy->second;
        }
        for (const int32_t* corner : corners)
            if (std::fabs(mesh.u[*corner]) > coordinate_reach || std::fabs(mesh.v[*corner]) > coordinate_reach) {
                moved.faces_beyond_reach++;
                break;
            }
    }
    moved.points_added = mesh.points.size() - original;
    return moved;
}

} // namespace convert
