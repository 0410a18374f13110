// Per-point lighting by the scene's omnilights, and the omnilights' flare
// sprites in the render list.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/vectorpaths.h"
#include "scene/scene.h"

// Light values are 16.16 fixed point held in floats (65536 = 1).
constexpr float maxintensity = 16711680.0f; // 255 x 65536
constexpr float maxcolour = 16711425.0f;    // 255 x 65535

// The float square root of v. On the x87 an instruction instead of the C
// library's call: fsqrt of v as a float, as the library's sqrtf computes it.
inline float squareroot(float v)
{
#if VEDA_X87
    float r;
    __asm__("flds %1\n\tfsqrt" : "=t"(r) : "m"(v));
    return r;
#else
    return std::sqrt(v);
#endif
}

// The omnilights and settings the lighting reads, copied once per submission.
struct LightSet {
    int32_t count;
    float x[maxomnilights], y[maxomnilights], z[maxomnilights];
    float b[maxomnilights], g[maxomnilights], r[maxomnilights];
    float lightrange;
    float ambient;
};

LightSet currentlights();

// The lit values of one point: intensity (au) and the red, green and blue
// light values.
struct PointLight {
    float au, lr, lg, lb;
};

// Light the point at world position (x, y, z) with stored normal (nx, ny, nz)
// (length 126 x 65536; doubled here). The intensity is the strongest single
// contribution raised to ambient and capped at maxintensity; the colour values
// are the last light's contribution times that light's own colour, clamped to
// 0..maxcolour.
inline PointLight lightpoint(const LightSet& lights, float x, float y, float z, float nx, float ny,
                             float nz)
{
    const float n0 = 2.0f * nx, n1 = 2.0f * ny, n2 = 2.0f * nz;
    float intensity = 0.0f, q = 0.0f;
    for (int32_t l = 0; l < lights.count; l++) {
        const float L0 = x - lights.x[l], L1 = y - lights.y[l], L2 = z - lights.z[l];
        float dist = squareroot(std::fabs(L0 * L0 + L1 * L1 + L2 * L2));
        if (dist == 0.0f)
            dist = 1.0f;
        if (dist >= lights.lightrange)
            q = 0.0f; // out of range: no division
        else
            q = (lights.lightrange - dist) * (-(n0 * L0 + n1 * L1 + n2 * L2) / dist) / lights.lightrange;
        if (q > intensity)
            intensity = q;
    }
    if (intensity < lights.ambient)
        intensity = lights.ambient;
    if (intensity > maxintensity)
        intensity = maxintensity;
    // Each light's colour replaces the one before: only the last light's stays.
    float lr = 0.0f, lg = 0.0f, lb = 0.0f;
    if (lights.count > 0) {
        const int32_t last = lights.count - 1;
        lb = q * lights.b[last];
        lg = q * lights.g[last];
        lr = q * lights.r[last];
    }
    auto clampcolour = [](float v) { return v < 0.0f ? 0.0f : (v > maxcolour ? maxcolour : v); };
    return {intensity, clampcolour(lr), clampcolour(lg), clampcolour(lb)};
}

// Put omnilight l, translated by (ox, oy, oz) (the negated camera position),
// into the render list as a flare sprite of draw mode 9 and store its screen
// position and size in the omnilight. Its two points carry their own layout:
// point p = (sx, sy, width), point p + 1 = (l, l, height); its face is
// (p, p + 1, p) with the depth truncated toward zero as key. A light nearer
// than neardepth, or exactly in the camera plane, gets no sprite this frame.
// A sprite that does not fit the lists stops the program.
void addlight3d(int32_t l, float ox, float oy, float oz);
