// Writing a built scene as its two files.
#include "scenes.h"

#include <stdexcept>

#include "tracks.h"

namespace content {

// Tests each frame's eye position against every triangle and throws at the first hit, so the cost
// grows with frames times triangles.
void check_clearance(const std::string& name, const Scene& scene, float clearance)
{
    for (size_t f = 0; f < scene.track.frames.size(); f++) {
        // Track frames are stored in file units; the scale brings the eye into the world units of
        // the mesh points.
        const Vec3 eye = world_frame(scene.track.frames[f], scene.scale).position;
        for (const Mesh& mesh : scene.objects)
            for (const auto& t : mesh.faces) {
                const Vec3 a = mesh.points[static_cast<size_t>(t[0])], b = mesh.points[static_cast<size_t>(t[1])],
                           c = mesh.points[static_cast<size_t>(t[2])];
                // A distance of exactly the clearance passes. The message drops the fraction, so
                // 2.5 is reported as 2.
                if (distance_to_triangle(eye, a, b, c) < clearance)
                    throw std::runtime_error("track " + name + " frame " + std::to_string(f) + " passes within " +
                                             std::to_string(static_cast<int>(clearance)) + " units of " + mesh.name);
            }
    }
}

std::vector<std::vector<uint8_t>> encode_scene(const Scene& scene)
{
    scenefiles::Scene32d file;
    // Light positions are divided by the scale: at scale 5, a light at x = 10 is passed on as 2.
    // The track needs no such step.
    const float inverse = 1.0f / scene.scale;
    for (const Mesh& mesh : scene.objects)
        file.objects.push_back(to_file_object(mesh, scene.scale));
    for (const SceneLight& light : scene.lights)
        file.lights.push_back({light.name,
                               scenefiles::from_world(light.position.x * inverse, light.position.y * inverse,
                                                      light.position.z * inverse),
                               0});
    return {scenefiles::encode_32d(file), scenefiles::encode_track(scene.track)};
}

} // namespace content
