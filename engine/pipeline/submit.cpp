// addobject3d: one scene object into the frame's render lists.
#include "pipeline/submit.h"

#include <algorithm>
#include <cstdint>

#include "pipeline/camera.h"
#include "pipeline/clip.h"
#include "pipeline/light.h"
#include "pipeline/litcache.h"
#include "pipeline/liststops.h"
#include "pipeline/pointkernels.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

// Moves one scene object into the frame's lists, with curpoint, curface and objs as the shared
// ends that submissions advance. Points go in first, because clipobject is handed the index where
// they start; the faces it adds then become one entry holding their range, texture and draw mode.
constexpr float texturecentre = 8388608.0f; // 128 x 65536

bool appendspoints(int32_t drawmode, const SceneObject& object)
{
    switch (drawmode) {
    case 3:
    case 4:
    case 5:
    case 10:
    case 14:
        return true;
    case 11:
        return object.doublesided == 0;
    default:
        return false;
    }
}

// Project every point of the object into the list from point curpoint on,
// then add the values its draw mode needs.
void addpoints(int32_t n, float ox, float oy, float oz, int32_t drawmode)
{
    const SceneObject& object = objects[n];
    const int32_t start = curpoint, count = object.numpoints;
    projectpoints(currentprojection(), object.x, object.y, object.z, ox, oy, oz, count, sx + start,
                  sy + start, sz + start);
    switch (drawmode) {
    case 4:
        std::copy_n(object.tu, count, tu + start);
        std::copy_n(object.tv, count, tv + start);
        break;
    case 5:
    case 10:
        std::copy_n(object.tu, count, tu + start);
        std::copy_n(object.tv, count, tv + start);
        lightobject(n, currentlights(), au + start, lr + start, lg + start, lb + start);
        break;
    case 3:
    case 14: {
        // Environment mapping: the normal seen along the camera's right and up axes.
        float M[3][2];
        for (int r = 0; r < 3; r++) {
            M[r][0] = camera[r][0];
            M[r][1] = camera[r][1];
        }
        for (int32_t m = 0; m < count; m++) {
            const float nx = object.nx[m], ny = object.ny[m], nz = object.nz[m];
            // A sum of 0 lands on the centre, 8388608, and its sign picks the side.
            au[start + m] = nx * M[0][0] + ny * M[1][0] + nz * M[2][0] + texturecentre;
            av[start + m] = nx * M[0][1] + ny * M[1][1] + nz * M[2][1] + texturecentre;
        }
        break;
    }
    default: // 11: the screen position only
        break;
    }
    curpoint = start + count;
}

} // namespace

void addobject3d(int32_t n, float ox, float oy, float oz, int32_t drawmode, Image32 texture)
{
    const uint8_t savedfront = EngineSettings.drawfront;
    const uint8_t savedback = EngineSettings.drawback;
    if (drawmode == 10) {
        // Both settings stay forced until clipobject has run; the saved values then go back so
        // that the next object is not affected.
        EngineSettings.drawfront = 1;
        EngineSettings.drawback = 1;
    }
    if (EngineSettings.listsready == 0)
        listnotready();
    // Tested before clipping, so a full list stops the program even for an object that would add
    // no face.
    if (objs == maxnumobjs)
        listtoomanyobjs();

    const SceneObject& object = objects[n];
    const int32_t start = curpoint;
    const int32_t first = curface;
    if (appendspoints(drawmode, object)) {
        // Comparing with the room left avoids a 32-bit sum that could overflow. With maxnumpoints
        // 1000 and curpoint 900, 100 points fit, while 101 stop with 1001 needed.
        if (object.numpoints > maxnumpoints - curpoint)
            listfull("points", int64_t{curpoint} + object.numpoints, maxnumpoints);
        addpoints(n, ox, oy, oz, drawmode);
    } else {
        setprojection();
    }

    clipobject(n, start);

    // endface is one past the last face: first 40 and curface 52 give faces 40 to 51. When no face
    // survives the entry is skipped, yet the points stay in the list.
    if (curface > first) {
        image[objs] = texture;
        image2[objs] = objectid;
        firstface[objs] = first;
        endface[objs] = curface;
        mode[objs] = static_cast<uint8_t>(drawmode);
        objs++;
    }

    if (drawmode == 10) {
        EngineSettings.drawfront = savedfront;
        EngineSettings.drawback = savedback;
    }
}
