// The per-frame render list, drawing and flares of a 3D scene.
#include "common/sceneframe.h"

#include "pipeline/pipeline.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

// Builds the render list of one track frame from nothing, then sorts and draws it. The camera
// stays at the origin: objects and lights are shifted by its negated position instead.
void submitsceneframe(int32_t index, const ObjectTextures& textures, Image32 lightflare, int32_t lights)
{
    clearlist3d();
    setcamera(0, index);
    const Track& track = tracks[0];
    const float px = track.px[index], py = track.py[index], pz = track.pz[index];
    for (int32_t i = 0; i < numobjects; i++) {
        const int32_t mode = objects[i].doublesided ? 10 : 5;
        // With fixed = -1 and count = 9, object 10 gets texture 1; with fixed = 8 every object
        // gets texture 8.
        const int32_t texture = textures.fixed >= 0 ? textures.fixed : i % textures.count;
        addobject3d(i, -px, -py, -pz, mode, textures.textures[texture]);
    }
    for (int32_t i = 0; i < lights; i++) {
        omnilights[i].flare = lightflare;
        addlight3d(i, -px, -py, -pz);
    }
}

void drawsceneframe(int32_t index, Image32 frame, const ObjectTextures& textures, Image32 lightflare,
                    int32_t lights)
{
    submitsceneframe(index, textures, lightflare, lights);
    sortlist3d();
    // Drawing needs the sorted list, and the flares go last, over the finished picture.
    drawlist3d(frame);
    drawflares(frame);
}
