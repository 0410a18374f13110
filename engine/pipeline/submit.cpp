// addobject3d: one scene object into the frame's render lists.
#include "pipeline/submit.h"

#include <cstdint>

#include "pipeline/camera.h"
#include "pipeline/clip.h"
#include "pipeline/light.h"
#include "pipeline/liststops.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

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

// Project every point of the object into the list from point `start` on and
// let `perpoint`(m, q) add the draw mode's values of object point m at list
// point q.
template <typename PerPoint>
void placepoints(const SceneObject& object, float ox, float oy, float oz, int32_t start,
                 PerPoint perpoint)
{
    const Projection projection = currentprojection();
    const float* const x = object.x;
    const float* const y = object.y;
    const float* const z = object.z;
    float* const outx = sx;
    float* const outy = sy;
    float* const outz = sz;
    for (int32_t m = 0; m < object.numpoints; m++) {
        const ScreenPoint s = projectpoint(projection, x[m] + ox, y[m] + oy, z[m] + oz);
        const int32_t q = start + m;
        outx[q] = s.x;
        outy[q] = s.y;
        outz[q] = s.z;
        perpoint(m, q);
    }
}

void addpoints(const SceneObject& object, float ox, float oy, float oz, int32_t drawmode)
{
    const int32_t start = curpoint;
    switch (drawmode) {
    case 4:
        placepoints(object, ox, oy, oz, start, [&](int32_t m, int32_t q) {
            tu[q] = object.tu[m];
            tv[q] = object.tv[m];
        });
        break;
    case 5:
    case 10: {
        const LightSet lights = currentlights();
        placepoints(object, ox, oy, oz, start, [&](int32_t m, int32_t q) {
            tu[q] = object.tu[m];
            tv[q] = object.tv[m];
            const PointLight lit = lightpoint(lights, object.x[m], object.y[m], object.z[m],
                                              object.nx[m], object.ny[m], object.nz[m]);
            au[q] = lit.au;
            lr[q] = lit.lr;
            lg[q] = lit.lg;
            lb[q] = lit.lb;
        });
        break;
    }
    case 3:
    case 14: {
        // Environment mapping: the normal seen along the camera's right and up axes.
        float M[3][2];
        for (int r = 0; r < 3; r++) {
            M[r][0] = camera[r][0];
            M[r][1] = camera[r][1];
        }
        placepoints(object, ox, oy, oz, start, [&](int32_t m, int32_t q) {
            const float nx = object.nx[m], ny = object.ny[m], nz = object.nz[m];
            au[q] = nx * M[0][0] + ny * M[1][0] + nz * M[2][0] + texturecentre;
            av[q] = nx * M[0][1] + ny * M[1][1] + nz * M[2][1] + texturecentre;
        });
        break;
    }
    default: // 11: the screen position only
        placepoints(object, ox, oy, oz, start, [](int32_t, int32_t) {});
        break;
    }
    curpoint = start + object.numpoints;
}

// Every corner must name a point this object submitted: start <= point < curpoint.
void checkcorner(int32_t n, int32_t face, int32_t corner, int32_t index, int32_t start)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(curpoint - start))
        listbadpoint(n, face, corner,
                     static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(index)),
                     start);
}

} // namespace

void addobject3d(int32_t n, float ox, float oy, float oz, int32_t drawmode, Image32 texture)
{
    const uint8_t savedfront = EngineSettings.drawfront;
    const uint8_t savedback = EngineSettings.drawback;
    if (drawmode == 10) {
        EngineSettings.drawfront = 1;
        EngineSettings.drawback = 1;
    }
    if (EngineSettings.listsready == 0)
        listnotready();
    if (objs == maxnumobjs)
        listtoomanyobjs();

    const SceneObject& object = objects[n];
    const int32_t start = curpoint;
    const int32_t first = curface;
    if (appendspoints(drawmode, object)) {
        if (object.numpoints > maxnumpoints - curpoint)
            listfull("points", int64_t{curpoint} + object.numpoints, maxnumpoints);
        addpoints(object, ox, oy, oz, drawmode);
    } else {
        setprojection();
    }

    for (int32_t f = 0; f < object.numfaces; f++) {
        checkcorner(n, f, 0, object.pa[f], start);
        checkcorner(n, f, 1, object.pb[f], start);
        checkcorner(n, f, 2, object.pc[f], start);
        clipface(start + object.pa[f], start + object.pb[f], start + object.pc[f]);
    }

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
