// Omnilight table snapshot for lighting, and the omnilights' flare sprites.
#include "pipeline/light.h"

#include <algorithm>

#include "pipeline/camera.h"
#include "pipeline/depthkey.h"
#include "pipeline/liststops.h"
#include "scene/renderlist.h"

// Copies the omnilight table and two light settings into a LightSet for lightpoint, and appends an
// omnilight's flare to the render list as an object of two points and one face. The snapshot keeps
// table order, which matters because lightpoint takes its colour from the last entry. The flare
// path projects first, then checks room in the lists, and only then writes.
LightSet currentlights()
{
    LightSet lights;
    // The table holds maxomnilights entries whatever the counter says.
    lights.count = std::clamp(numomnilights, 0, maxomnilights);
    for (int32_t l = 0; l < lights.count; l++) {
        const Omnilight& light = omnilights[l];
        lights.x[l] = light.x;
        lights.y[l] = light.y;
        lights.z[l] = light.z;
        lights.b[l] = light.b;
        lights.g[l] = light.g;
        lights.r[l] = light.r;
    }
    lights.lightrange = EngineSettings.lightrange;
    lights.ambient = EngineSettings.ambient;
    return lights;
}

void addlight3d(int32_t l, float ox, float oy, float oz)
{
    // Must come first: it also refreshes the globals xscale, yscale and zscale used below.
    const Projection p = currentprojection();
    Omnilight& light = omnilights[l];
    const float d0 = light.x + ox, d1 = light.y + oy, d2 = light.z + oz;
    // zscale scales the depth a second time here, and depthoffset is not added.
    const float depth = (d0 * p.m[0][2] + d1 * p.m[1][2] + d2 * p.m[2][2]) * zscale;
    if (depth < EngineSettings.neardepth)
        return;
    // Reached with zero only when neardepth is zero or negative; it guards the division below.
    if (depth == 0.0f)
        return; // in the camera plane: no screen position exists
    const float k = p.perspective / depth;
    const float lx = (d0 * p.m[0][0] + d1 * p.m[1][0] + d2 * p.m[2][0]) * k + p.cx;
    const float ly = (d0 * p.m[0][1] + d1 * p.m[1][1] + d2 * p.m[2][1]) * k + p.cy;
    // With width 640, xscale is 480, so size 4 and k 0.5 give 240.
    const float lw = light.size * 0.25f * xscale * k;
    const float lh = light.size * 0.25f * yscale * k;

    if (curpoint > maxnumpoints - 2)
        listfull("points", int64_t{curpoint} + 2, maxnumpoints);
    if (curface >= maxnumfaces)
        listfull("faces", int64_t{curface} + 1, maxnumfaces);
    if (objs >= maxnumobjs)
        listfull("objs", int64_t{objs} + 1, maxnumobjs);

    const int32_t q = curpoint;
    sx[q] = lx;
    sy[q] = ly;
    sz[q] = lw;
    sx[q + 1] = static_cast<float>(l);
    sy[q + 1] = static_cast<float>(l);
    sz[q + 1] = lh;

    const int32_t f = curface;
    pa[f] = q;
    pb[f] = q + 1;
    pc[f] = q;
    depthkey[f] = truncateddepth(depth);
    order[f] = f;

    light.sx = lx;
    light.sy = ly;
    light.sw = lw;
    light.sh = lh;

    image[objs] = light.flare;
    firstface[objs] = f;
    // The end is exclusive: the object covers face f alone.
    endface[objs] = f + 1;
    mode[objs] = 9;

    // The counters advance last because q, f and objs index the slots filled above.
    curpoint += 2;
    curface += 1;
    objs += 1;
}
