// The 3D part of one scene frame, the same for the productions and for every
// tool and test that draws a scene as the playback loop does.
#pragma once

#include <cstdint>

#include "core/settings.h"

// Which texture each object is drawn with: textures[fixed] for every object
// when fixed >= 0, else textures[i % count] for object i.
struct ObjectTextures {
    const Image32* textures;
    int32_t count;
    int32_t fixed;
};

// clearlist3d; setcamera(track 0, index); every object i with addobject3d at
// the negated camera position of that track frame, draw mode 10 when it is
// double-sided and 5 otherwise; omnilights 0 to lights - 1 with lightflare as
// their sprite and addlight3d at the same translation.
void submitsceneframe(int32_t index, const ObjectTextures& textures, Image32 lightflare, int32_t lights);

// submitsceneframe, sortlist3d, drawlist3d(frame), drawflares(frame). The
// frame is not cleared here.
void drawsceneframe(int32_t index, Image32 frame, const ObjectTextures& textures, Image32 lightflare,
                    int32_t lights);
