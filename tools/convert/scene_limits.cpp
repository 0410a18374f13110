// Trimming a converted scene to the engine's tables and render lists.
#include "convert/scene_limits.h"

#include <unordered_map>

#include "scene/scene.h"

namespace convert {

namespace {

// The first faces of `mesh` whose points fit `point_room`, at most `face_room`
// of them, with only the points they use.
Mesh trimmed(const Mesh& mesh, size_t face_room, size_t point_room)
{
    Mesh out;
    out.name = mesh.name;
    out.mapped = mesh.mapped;
    out.texture = mesh.texture;
    // Old point index to new one; new numbers follow the order of first use.
    std::unordered_map<int32_t, int32_t> renumbered;
    auto fits = [&](size_t f) {
        const int32_t corners[3] = {mesh.a[f], mesh.b[f], mesh.c[f]};
        size_t fresh = 0;
        for (int i = 0; i < 3; i++) {
            // A corner that repeats within the face is counted once: with nothing taken yet, face
            // (7, 7, 9) needs two points, not three.
            const bool repeated = (i > 0 && corners[i] == corners[0]) || (i > 1 && corners[i] == corners[1]);
            fresh += repeated || renumbered.count(corners[i]) ? 0 : 1;
        }
        return out.points.size() + fresh <= point_room;
    };
    auto take = [&](int32_t p) {
        // The size is read before the push, so it is the index the new point will get. For a point
        // already taken, emplace changes nothing and the old number is returned.
        auto [it, added] = renumbered.emplace(p, int32_t(out.points.size()));
        if (added) {
            out.points.push_back(mesh.points[size_t(p)]);
            if (mesh.mapped) {
                out.u.push_back(mesh.u[size_t(p)]);
                out.v.push_back(mesh.v[size_t(p)]);
            }
        }
        return it->second;
    };
    // Stops at the first face that does not fit, even if a later one would. With room for 4
    // points, (0,1,2) takes three, (2,1,3) one more, and (3,4,5) ends the loop. `fits` runs before
    // `take`, so no face is half added.
    for (size_t f = 0; f < mesh.faces() && out.faces() < face_room && fits(f); f++) {
        out.a.push_back(take(mesh.a[f]));
        out.b.push_back(take(mesh.b[f]));
        out.c.push_back(take(mesh.c[f]));
    }
    return out;
}

} // namespace

Kept apply_limits(WorldScene& scene, Warnings& warnings)
{
    Kept kept;
    // Lights are cut first because the number kept lowers both budgets below.
    if (scene.lights.size() > size_t(maxomnilights)) {
        warnings.push_back(std::to_string(scene.lights.size() - maxomnilights) + " of " +
                           std::to_string(scene.lights.size()) + " lights are dropped: the engine holds " +
                           std::to_string(maxomnilights));
        scene.lights.resize(maxomnilights);
    }
    kept.lights = scene.lights.size();

    // With 10 lights this leaves 40000 - 1000 - 10 = 38990 faces and 40000 - 1000 - 20 = 38980
    // points.
    const size_t face_budget = render_list_capacity - clipping_reserve - kept.lights;
    const size_t point_budget = render_list_capacity - clipping_reserve - 2 * kept.lights;
    std::vector<Mesh> meshes;
    size_t surplus_objects = 0;                          // beyond the object table
    size_t lost_faces = 0, cut_objects = 0, left_out = 0; // beyond the render lists
    for (Mesh& mesh : scene.meshes) {
        // Skipped before the table is checked, so an empty mesh uses up no object slot.
        if (mesh.faces() == 0)
            continue;
        if (meshes.size() == size_t(maxobjects)) {
            surplus_objects++;
            continue;
        }
        // The kept counts never exceed the budgets, so the unsigned subtractions below cannot wrap
        // round.
        if (kept.faces + mesh.faces() > face_budget || kept.points + mesh.points.size() > point_budget) {
            Mesh part = trimmed(mesh, face_budget - kept.faces, point_budget - kept.points);
            lost_faces += mesh.faces() - part.faces();
            // Nothing fitted, but the loop goes on: a later, smaller mesh may still find room.
            if (part.faces() == 0) {
                left_out++;
                continue;
            }
            cut_objects++;
            mesh = std::move(part);
        }
        // Counted after any trimming, so the totals are those of the meshes kept.
        kept.faces += mesh.faces();
        kept.points += mesh.points.size();
        meshes.push_back(std::move(mesh));
    }
    scene.meshes = std::move(meshes);
    kept.objects = scene.meshes.size();

    if (surplus_objects > 0)
        warnings.push_back(std::to_string(surplus_objects) + " objects beyond the engine's " +
                           std::to_string(maxobjects) + " are dropped");
    if (lost_faces > 0)
        warnings.push_back(std::to_string(lost_faces) + " faces are dropped (" + std::to_string(cut_objects) +
                           " objects cut short, " + std::to_string(left_out) + " left out): the render lists hold " +
                           std::to_string(render_list_capacity) + " faces and points a frame, " +
                           std::to_string(clipping_reserve) +
                           " of each kept free for near-plane clipping, and light flares take their share");
    return kept;
}

} // namespace convert
