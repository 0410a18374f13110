// The inspector's listing of what the engine loaded: the objects with their
// face and point counts, mapping and bounds, the omnilights, and the camera
// track with its length and speed, in world units at the scale of loading.
#pragma once

namespace inspect {

// The scene in the tables, as read from `name`, with its first `lights` omnilights.
void print_scene(const char* name, int lights);
// Track `t` of `frames` frames as read from `name`.
void print_track(const char* name, int t, int frames);

} // namespace inspect
