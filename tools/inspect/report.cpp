// Listing of the scene tables.
#include "inspect/report.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "scene/scene.h"

namespace inspect {

namespace {

// Prints the engine's scene and track tables as text, so the files must have been loaded before
// either function is called. Both walk their points once and gather bounds in Box, which keeps one
// Range per axis. The caller passes in the light and frame counts, and these set how far the loops
// read. This constant turns frame counts into seconds.
constexpr double frame_clock_hz = 1193182.0 / 65536.0; // the BIOS tick: 18.2 a second

// `any` marks whether a value has arrived: the first one sets both ends, so the initial zeros
// never widen the range.
struct Range {
    float low = 0, high = 0;
    bool any = false;
    void add(float v)
    {
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
};

struct Box {
    Range x, y, z;
    void add(float px, float py, float pz)
    {
        x.add(px);
        y.add(py);
        z.add(pz);
    }
    void print(const char* indent) const
    {
        // The three axes are always fed together, so x answers for all of them.
        if (!x.any) {
            conprintf("%sno points\n", indent);
            return;
        }
        conprintf("%sx %.1f to %.1f, y %.1f to %.1f, z %.1f to %.1f\n", indent, double(x.low), double(x.high),
                  double(y.low), double(y.high), double(z.low), double(z.high));
    }
};

} // namespace

void print_scene(const char* name, int lights)
{
    conprintf("%s: object scene, %i objects, %i faces, %i points, %i omnilights (world units at scenescale %g)\n",
              name, numobjects, totalface, totalpoint, lights, double(EngineSettings.scenescale));
    Box scene;
    if (numobjects > 0)
        conprintf("  object  faces points  mapping   name, bounds\n");
    for (int32_t i = 0; i < numobjects; i++) {
        const SceneObject& o = objects[i];
        Box box;
        for (int32_t p = 0; p < o.numpoints; p++) {
            // Each point goes into two boxes, the object's own and the whole scene's.
            box.add(o.x[p], o.y[p], o.z[p]);
            scene.add(o.x[p], o.y[p], o.z[p]);
        }
        conprintf("  %6i %6i %6i  %-8s  %s\n", i, o.numfaces, o.numpoints, o.hasuv ? "mapped" : "unmapped", o.name);
        box.print("                                ");
    }
    for (int32_t i = 0; i < lights; i++) {
        const Omnilight& l = omnilights[i];
        conprintf("  omnilight %i at (%.1f, %.1f, %.1f), flare size %g\n", i, double(l.x), double(l.y), double(l.z),
                  double(l.size));
    }
    conprintf("  scene bounds: ");
    scene.print("");
}

void print_track(const char* name, int t, int frames)
{
    const Track& k = tracks[t];
    conprintf("%s: track, %i frames (%.2f s at %.1f frames a second)\n", name, frames, frames / frame_clock_hz,
              frame_clock_hz);
    // Ends here for an empty track, before the division by its duration and the reads of its first
    // and last frames.
    if (frames < 1)
        return;
    double length = 0, fastest = 0;
    Box path;
    for (int32_t f = 0; f < frames; f++) {
        path.add(k.px[f], k.py[f], k.pz[f]);
        if (f > 0) {
            // Straight-line distance from the previous frame, subtracted in double; frame 0 has no
            // predecessor and adds nothing.
            const double step = std::hypot(double(k.px[f]) - k.px[f - 1], double(k.py[f]) - k.py[f - 1],
                                           double(k.pz[f]) - k.pz[f - 1]);
            length += step;
            fastest = std::max(fastest, step);
        }
    }
    // The average divides by the full duration: 200 units over 91 frames, about 5 seconds, give
    // 40.0 units a second.
    conprintf("  path %.1f units long: %.1f units a second on average, at most %.1f in one frame\n", length,
              length / (frames / frame_clock_hz), fastest);
    for (int32_t f : {0, frames - 1}) {
        conprintf("  frame %i: camera (%.1f, %.1f, %.1f), target (%.1f, %.1f, %.1f), roll %.1f\n", f,
                  double(k.px[f]), double(k.py[f]), double(k.pz[f]), double(k.tx[f]), double(k.ty[f]),
                  double(k.tz[f]), double(k.roll[f]));
        // With a single frame the first and last are the same, so it is printed once.
        if (frames == 1)
            break;
    }
    conprintf("  camera bounds: ");
    path.print("");
}

} // namespace inspect
