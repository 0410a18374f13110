// A scene without a camera track is seen from the viewer's automatic camera;
// turning that camera around the scene's vertical axis makes a track of its
// own, so that the playback keys (pause, step, speed) orbit the scene.
#pragma once

#include <cstdint>

namespace vedaview {

// Replaces the one-frame track 0 by `frames` frames that circle its target
// once at the same distance and height, starting where frame 0 stood.
void orbit_automatic_camera(int32_t frames);

} // namespace vedaview
