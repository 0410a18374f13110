// Conversion of a WorldScene into scene file records.
#include "convert/scene_output.h"

#include <cmath>

namespace convert {

namespace {

// Turns the scene's meshes, lights and camera frames into file records, and can make up a camera
// path of its own. Objects, light positions, camera positions and targets all pass through
// file_point, so one scale and one axis order hold for the scene and its track; both must be given
// the same `scale`. orbit works in unscaled world units, and its frames go through track_file like
// imported ones.
scenefiles::Vec3 file_point(const Vec3& p, float scale)
{
    return scenefiles::from_world(p.x * scale, p.y * scale, p.z * scale);
}

// Names longer than a chunk's 255 bytes are cut.
std::string chunk_name(const std::string& name) { return name.substr(0, 255); }

} // namespace

scenefiles::Scene32d scene_file(const WorldScene& scene, float scale)
{
    scenefiles::Scene32d out;
    for (const Mesh& mesh : scene.meshes) {
        scenefiles::Object object;
        object.name = chunk_name(mesh.name);
        object.mapped = mesh.mapped;
        for (size_t p = 0; p < mesh.points.size(); p++) {
            object.points.push_back(file_point(mesh.points[p], scale));
            if (mesh.mapped)
                object.uvs.push_back({mesh.u[p], mesh.v[p]});
        }
        // Corner indices stay valid because the points were copied in order, without merging.
        for (size_t f = 0; f < mesh.faces(); f++)
            object.triangles.push_back(scenefiles::triangle_from_world(mesh.a[f], mesh.b[f], mesh.c[f]));
        out.objects.push_back(std::move(object));
    }
    for (const PointLight& light : scene.lights)
        out.lights.push_back({chunk_name(light.name), file_point(light.position, scale), 0});
    return out;
}

scenefiles::Track track_file(const std::vector<CameraFrame>& frames, float scale)
{
    scenefiles::Track track;
    for (const CameraFrame& frame : frames)
        track.frames.push_back({file_point(frame.position, scale), file_point(frame.target, scale), frame.roll});
    return track;
}

std::vector<CameraFrame> orbit(const WorldScene& scene, double seconds, double rate)
{
    Vec3 low, high;
    // Without bounds there is nothing to circle; the caller gets no frames.
    if (!scene_bounds(scene, low, high))
        return {};
    const Vec3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    // Half the box's diagonal: 2 x 3 x 6 gives 3.5, hence a distance of 9.1.
    const float radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    // The engine shows half the depth above and below the centre line.
    const float distance = 2.6f * radius;
    const size_t count = size_t(std::floor(seconds * rate)) + 1;
    std::vector<CameraFrame> frames;
    for (size_t k = 0; k < count; k++) {
        // Divided by the count, the last frame ends one step short of the first, so a repeated
        // track does not show the same view twice.
        const double angle = 2.0 * 3.141592653589793 * double(k) / double(count);
        const Vec3 position{centre.x + float(std::sin(angle)) * distance, centre.y + 0.4f * distance,
                            centre.z - float(std::cos(angle)) * distance};
        frames.push_back({position, centre, 0.0f});
    }
    return frames;
}

} // namespace convert
