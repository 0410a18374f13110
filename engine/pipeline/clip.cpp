// Near-plane clipping of submitted triangles, and the face tests.
#include "pipeline/clip.h"

#include <initializer_list>

#include "pipeline/depthkey.h"
#include "pipeline/liststops.h"
#include "scene/renderlist.h"

namespace {

void reservepoints(int32_t count)
{
    if (curpoint > maxnumpoints - count)
        listfull("points", int64_t{curpoint} + count, maxnumpoints);
}

bool iscut(int32_t p) { return sz[p] < EngineSettings.nearclip; }

// Point n on the edge from cut point a to kept point e, where it meets the
// near plane. Every per-point value is interpolated, whatever the draw mode;
// the screen position is interpolated as x * z, which is linear along the
// edge, so n is exactly the projection of the edge's point on the plane.
void edgepoint(int32_t n, int32_t a, int32_t e)
{
    const float nearclip = EngineSettings.nearclip;
    const float za = sz[a], ze = sz[e];
    const float t = (nearclip - za) / (ze - za);
    for (float* value : {lr, lg, lb, au, av, tu, tv})
        value[n] = value[a] + (value[e] - value[a]) * t;
    const float xa = sx[a] * za, xe = sx[e] * ze;
    sx[n] = (xa + (xe - xa) * t) / nearclip;
    const float ya = sy[a] * za, ye = sy[e] * ze;
    sy[n] = (ya + (ye - ya) * t) / nearclip;
    sz[n] = nearclip;
}

} // namespace

int32_t clipedge(int32_t a, int32_t e)
{
    reservepoints(1);
    const int32_t n = curpoint;
    edgepoint(n, a, e);
    curpoint++;
    return n;
}

void clipone(int32_t a, int32_t e1, int32_t e2)
{
    reservepoints(2);
    const int32_t n1 = curpoint, n2 = curpoint + 1;
    edgepoint(n1, a, e1);
    edgepoint(n2, a, e2);
    curpoint += 2;
    emitface(n1, e1, e2);
    emitface(n1, e2, n2);
}

void clipface(int32_t i, int32_t j, int32_t k)
{
    const int code = (iscut(i) ? 1 : 0) + (iscut(j) ? 2 : 0) + (iscut(k) ? 4 : 0);
    switch (code) {
    case 0:
        emitface(i, j, k);
        break;
    case 1:
        clipone(i, j, k);
        break;
    case 2:
        clipone(j, k, i);
        break;
    case 4:
        clipone(k, i, j);
        break;
    case 3: {
        const int32_t A = clipedge(i, k);
        const int32_t B = clipedge(j, k);
        emitface(A, B, k);
        break;
    }
    case 5: {
        const int32_t A = clipedge(i, j);
        const int32_t B = clipedge(k, j);
        emitface(A, j, B);
        break;
    }
    case 6: {
        const int32_t A = clipedge(j, i);
        const int32_t B = clipedge(k, i);
        emitface(i, A, B);
        break;
    }
    default: // 7: wholly in front of the near plane
        break;
    }
}

void emitface(int32_t i, int32_t j, int32_t k)
{
    const float area = (sx[i] - sx[j]) * (sy[j] - sy[k]) - (sx[j] - sx[k]) * (sy[i] - sy[j]);
    if (area <= 0.0f) {
        if (EngineSettings.drawfront != 1)
            return;
    } else if (EngineSettings.drawback != 1) {
        return;
    }

    float zmax = sz[i];
    if (sz[j] > zmax)
        zmax = sz[j];
    if (sz[k] > zmax)
        zmax = sz[k];
    if (zmax < EngineSettings.neardepth - 1.0f || zmax > EngineSettings.fardepth + 1.0f)
        return;

    if (curface >= maxnumfaces)
        listfull("faces", int64_t{curface} + 1, maxnumfaces);
    const int32_t f = curface;
    order[f] = f;
    depthkey[f] = roundeddepth(zmax);
    pa[f] = i;
    pb[f] = j;
    pc[f] = k;
    curface++;
}
