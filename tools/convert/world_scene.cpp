// Bounds of a converted scene.
#include "convert/world_scene.h"

#include <algorithm>

namespace convert {

// Grows one box over all meshes' points in a single pass; without points, low and high keep what
// the caller passed in.
bool scene_bounds(const WorldScene& scene, Vec3& low, Vec3& high)
{
    bool any = false;
    for (const Mesh& mesh : scene.meshes)
        for (const Vec3& p : mesh.points) {
            // Seeding from the first point keeps zero out of the box.
            if (!any) {
                low = high = p;
                any = true;
            }
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    return any;
}

} // namespace convert
