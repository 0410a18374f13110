// Face check, vertex normals of length 126 x 65536 and, for objects without
// mapping, texture coordinates taken from the normals (a fixed spherical map).
#include <cmath>

#include "core/console.h"
#include "core/fatal.h"
#include "scene/scene.h"

namespace {

// 1 / length of (x, y, z), with length 1 standing in for a zero length.
float inverselength(float x, float y, float z)
{
    const float q = std::fabs(x * x + y * y + z * z);
    float length = std::sqrt(q);
    if (q == 0.0f || length == 0.0f)
        length = 1.0f;
    return 1.0f / length;
}

void checkpoint(const SceneObject& o, int32_t face, int32_t point)
{
    if (point < 0 || point >= o.numpoints) {
        // Runs while the console is still in text mode: no mode switch first.
        conprintf("ERROR: invalid faces (face: %i points to invalid point: %i)\n", face, point);
        fatalexit(1);
    }
}

} // namespace

void prepobject(int32_t n)
{
    SceneObject& o = objects[n];
    for (int32_t m = 0; m < o.numpoints; m++) {
        o.nx[m] = 0.0f;
        o.ny[m] = 0.0f;
        o.nz[m] = 0.0f;
    }

    for (int32_t f = 0; f < o.numfaces; f++) {
        const int32_t i = o.pa[f], j = o.pb[f], k = o.pc[f];
        checkpoint(o, f, i);
        checkpoint(o, f, j);
        checkpoint(o, f, k);
        const float e1x = o.x[i] - o.x[j], e1y = o.y[i] - o.y[j], e1z = o.z[i] - o.z[j];
        const float e2x = o.x[j] - o.x[k], e2y = o.y[j] - o.y[k], e2z = o.z[j] - o.z[k];
        const float cx = e1y * e2z - e1z * e2y;
        const float cy = e1z * e2x - e1x * e2z;
        const float cz = e1x * e2y - e1y * e2x;
        const float inv = inverselength(cx, cy, cz);
        const float ax = cx * inv * 65536.0f;
        const float ay = cy * inv * 65536.0f;
        const float az = cz * inv * 65536.0f;
        const int32_t corners[3] = {i, j, k};
        for (int32_t p : corners) {
            o.nx[p] += ax;
            o.ny[p] += ay;
            o.nz[p] += az;
        }
    }

    for (int32_t m = 0; m < o.numpoints; m++) {
        const float inv = inverselength(o.nx[m], o.ny[m], o.nz[m]);
        const float nx = o.nx[m] * 8257536.0f * inv;
        const float ny = o.ny[m] * 8257536.0f * inv;
        const float nz = o.nz[m] * 8257536.0f * inv;
        if (o.hasuv == 0) {
            o.tu[m] = nx + 8323072.0f;
            o.tv[m] = ny + 8323072.0f;
        }
        o.nx[m] = nx;
        o.ny[m] = ny;
        o.nz[m] = nz;
    }
}
