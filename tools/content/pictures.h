// Full-screen pictures (320 x 240 unless noted) and the flare sprites.
#pragma once

#include "picture.h"

namespace content {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 240;
inline constexpr int overlay_height = 200; // overlay() covers the top 200 rows

Picture make_splash1();  // loading picture of tarnis
Picture make_credx32();  // credits, crossfaded with scene 3: dark, so the 3D shows through
Picture make_endlogo();  // closing picture
Picture make_thx1();     // velloc's two pictures, crossfaded: warm rings and cold rays
Picture make_thx2();     // behind one title, so the fade turns one picture into the other
Picture make_flue();     // 320 x 200 smoke, scaled to the render size

// Overlays: a pixel with any zero byte is transparent, so see-through pixels
// are black and opaque pixels keep every channel at 1 or more.
Picture make_frame32();  // 320 x 200: a pointed-arch window frame of scenes 1 and 2
Picture make_doctor();   // 320 x 240: a portrait medallion sliding over scene 4

// 256 x 256 flare sprites on black, added to the frame.
Picture make_flare2();   // each light's own glow
Picture make_flare32();  // the large flare: a tinted ring
Picture make_flare();    // the small flares: soft hexagonal ghosts

} // namespace content
