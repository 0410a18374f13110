// The orbit track.
#include "view/orbit.h"

#include <cmath>

#include "scene/scene.h"

namespace vedaview {

// Rewrites track 0 as a level circle around the target of its first frame. The old position and
// target are read out before freetrack gives the track up. Frame f turns the offset by f/frames of
// a circle: with 364 frames, frame 91 is a quarter turn and moves offset (dx, dz) to (-dz, dx).
// The last frame stops one step short of the start, so wrapping round repeats no view.
void orbit_automatic_camera(int32_t frames)
{
    const Track start = tracks[0];
    const float tx = start.tx[0], ty = start.ty[0], tz = start.tz[0];
    const float dx = start.px[0] - tx, dz = start.pz[0] - tz, height = start.py[0];
    freetrack(0);
    alloctrack(0, frames);
    Track& t = tracks[0];
    for (int32_t f = 0; f < frames; f++) {
        const float angle = 6.2831853f * float(f) / float(frames);
        const float c = std::cos(angle), s = std::sin(angle);
        t.px[f] = tx + dx * c - dz * s;
        t.py[f] = height;
        t.pz[f] = tz + dx * s + dz * c;
        t.tx[f] = tx;
        t.ty[f] = ty;
        t.tz[f] = tz;
        t.roll[f] = 0;
    }
}

} // namespace vedaview
