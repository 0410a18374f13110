// Draw modes 4, 5 and 10: perspective-correct texture mapping.
//
// The walk carries q = 1/z and every quantity divided by depth, which vary
// linearly on screen. Each span is cut into runs of spanlength pixels: at both
// ends of a run the quantities are recovered exactly with one division, and
// inside it they step linearly in 16.16 integers, the step being the run's
// change shifted right by spanshift. The pixel kernels then only read
// textures and LightTable.
#include <algorithm>

#include "core/settings.h"
#include "image/tables.h"
#include "raster/convert.h"
#include "raster/raster.h"
#include "raster/walk.h"

namespace {

using raster::nearest32;
using raster::texel;

// Run length and shift, or false when the two disagree (tables not built):
// the step shift must divide a run's change by exactly the run length.
bool runsettings(int32_t& length, int32_t& shift)
{
    shift = EngineSettings.spanshift;
    length = spanlength;
    return shift >= 0 && shift <= 30 && length == (int32_t{1} << shift);
}

// Span rule for m quantities (u, v, then the light values) besides q; Pixels
// draws up to one run from 16.16 start values a and steps da.
template <int m, class Pixels>
struct PerspectiveRule {
    static constexpr int count = m + 1; // q, then each quantity times q
    uint32_t* frame;
    Pixels pixels;
    int32_t runlength;
    int32_t runshift;
    float dadx[count] = {};
    float run[count] = {}; // change over one whole run

    void gradients(const float* d)
    {
        for (int k = 0; k < count; ++k) {
            dadx[k] = d[k];
            run[k] = static_cast<float>(runlength) * d[k];
        }
    }

    void span(int32_t index, int32_t left, const float* start) const
    {
        uint32_t* dst = frame + index;
        float q = start[0];
        float aq[m]; // quantities times q at the current run end
        float ae[m]; // exact quantities at the current run end
        float z = 1.0f / q;
        for (int k = 0; k < m; ++k) {
            aq[k] = start[k + 1];
            ae[k] = aq[k] * z;
        }
        int32_t a[m], da[m];
        while (left > 0) {
            float as[m];
            for (int k = 0; k < m; ++k) as[k] = ae[k];
            if (left >= runlength) {
                q += run[0];
                z = 1.0f / q;
                for (int k = 0; k < m; ++k) {
                    aq[k] += run[k + 1];
                    ae[k] = aq[k] * z;
                    da[k] = nearest32(ae[k] - as[k]) >> runshift; // rounds toward minus infinity
                }
            } else {
                const float c = static_cast<float>(left);
                q += c * dadx[0];
                z = 1.0f / q;
                for (int k = 0; k < m; ++k) {
                    aq[k] += c * dadx[k + 1];
                    ae[k] = aq[k] * z;
                    da[k] = nearest32((ae[k] - as[k]) / c);
                }
            }
            // Every run restarts from the exact value, so errors do not build up.
            for (int k = 0; k < m; ++k) a[k] = nearest32(as[k]);
            pixels.draw(dst, std::min(left, runlength), a, da);
            dst += runlength;
            left -= runlength;
        }
    }
};

// Corner values: q, then each quantity times q.
template <int m>
void perspectivevalues(float (&values)[m + 1][3], const float* const (&quantities)[m])
{
    for (int i = 0; i < 3; ++i) {
        const float q = 1.0f / FaceSetup.z[i];
        values[0][i] = q;
        for (int k = 0; k < m; ++k) values[k + 1][i] = quantities[k][i] * q;
    }
}

template <int m, class Pixels>
void drawperspective(Image32 frame, Pixels pixels, const float* const (&quantities)[m])
{
    int32_t length, shift;
    if (!runsettings(length, shift)) return;
    float values[m + 1][3];
    perspectivevalues<m>(values, quantities);
    PerspectiveRule<m, Pixels> rule{frame, pixels, length, shift};
    raster::walktriangle(rule, values);
}

// ---- Pixel kernels: n pixels from 16.16 values a stepped by da ------------
// Two pixels per pass; the second pixel's coordinates are the first's plus one
// step, so the result is that of one pixel per pass.

struct TexturePixels { // mode 4: the texel as it is
    const uint32_t* image;

    void draw(uint32_t* __restrict dst, int32_t n, const int32_t* a, const int32_t* da) const
    {
        const uint32_t* __restrict tex = image;
        uint32_t u = static_cast<uint32_t>(a[0]), v = static_cast<uint32_t>(a[1]);
        const uint32_t du = static_cast<uint32_t>(da[0]), dv = static_cast<uint32_t>(da[1]);
        for (; n >= 2; n -= 2, dst += 2) {
            dst[0] = tex[texel(u, v)];
            dst[1] = tex[texel(u + du, v + dv)];
            u += 2 * du;
            v += 2 * dv;
        }
        if (n) dst[0] = tex[texel(u, v)];
    }
};

// LightTable entry of a light level (16.16) and one colour byte of a texel.
inline uint32_t lit(const uint8_t* __restrict table, uint32_t level, uint32_t byte)
{
    return table[((level >> 8) & 0xFF00) | (byte & 0xFF)];
}

struct LitPixels { // mode 5: each colour byte through its own light row
    const uint32_t* image;

    static uint32_t shade(const uint8_t* __restrict table, uint32_t t, uint32_t r, uint32_t g, uint32_t b)
    {
        return lit(table, b, t) | lit(table, g, t >> 8) << 8 | lit(table, r, t >> 16) << 16 | (t & 0xFF000000);
    }

    void draw(uint32_t* __restrict dst, int32_t n, const int32_t* a, const int32_t* da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        uint32_t u = static_cast<uint32_t>(a[0]), v = static_cast<uint32_t>(a[1]);
        uint32_t r = static_cast<uint32_t>(a[2]), g = static_cast<uint32_t>(a[3]), b = static_cast<uint32_t>(a[4]);
        const uint32_t du = static_cast<uint32_t>(da[0]), dv = static_cast<uint32_t>(da[1]);
        const uint32_t dr = static_cast<uint32_t>(da[2]), dg = static_cast<uint32_t>(da[3]),
                       db = static_cast<uint32_t>(da[4]);
        for (; n >= 2; n -= 2, dst += 2) {
            dst[0] = shade(table, tex[texel(u, v)], r, g, b);
            dst[1] = shade(table, tex[texel(u + du, v + dv)], r + dr, g + dg, b + db);
            u += 2 * du;
            v += 2 * dv;
            r += 2 * dr;
            g += 2 * dg;
            b += 2 * db;
        }
        if (n) dst[0] = shade(table, tex[texel(u, v)], r, g, b);
    }
};

struct GlassPixels { // mode 10: one grey light row, then half texel plus half frame
    const uint32_t* image;

    void draw(uint32_t* __restrict dst, int32_t n, const int32_t* a, const int32_t* da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        uint32_t u = static_cast<uint32_t>(a[0]), v = static_cast<uint32_t>(a[1]), g = static_cast<uint32_t>(a[2]);
        const uint32_t du = static_cast<uint32_t>(da[0]), dv = static_cast<uint32_t>(da[1]),
                       dg = static_cast<uint32_t>(da[2]);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t t = tex[texel(u, v)];
            const uint8_t* row = table + ((g >> 8) & 0xFF00);
            const uint32_t light = row[t & 0xFF] | row[(t >> 8) & 0xFF] << 8 | row[(t >> 16) & 0xFF] << 16;
            // Each half is taken before the sum, so no byte carries into the next.
            dst[i] = ((light >> 1) & 0x7F7F7F) + ((dst[i] >> 1) & 0x7F7F7F) + (t & 0xFF000000);
            u += du;
            v += dv;
            g += dg;
        }
    }
};

} // namespace

void face_persp(Image32 frame, Image32 image)
{
    const float* const quantities[2] = {FaceSetup.u, FaceSetup.v};
    drawperspective<2>(frame, TexturePixels{image}, quantities);
}

void face_lit(Image32 frame, Image32 image)
{
    const float* const quantities[5] = {FaceSetup.u, FaceSetup.v, FaceSetup.red, FaceSetup.green, FaceSetup.blue};
    drawperspective<5>(frame, LitPixels{image}, quantities);
}

void face_glass(Image32 frame, Image32 image)
{
    const float* const quantities[3] = {FaceSetup.u, FaceSetup.v, FaceSetup.green};
    drawperspective<3>(frame, GlassPixels{image}, quantities);
}
