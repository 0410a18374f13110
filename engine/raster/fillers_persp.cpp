// Draw modes 4, 5 and 10: perspective-correct texture mapping.
//
// The walk carries q = 1/z and every quantity divided by depth, which vary
// linearly on screen. Each span is cut into runs of spanlength pixels: at both
// ends of a run the quantities are recovered exactly with one division, and
// inside it they step linearly in 16.16 integers, the step being the run's
// change shifted right by spanshift. The pixel kernels then only read
// textures and LightTable.
#include <algorithm>
#include <cstring>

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

// Span rule for m quantities besides q; Pixels draws up to one run from 16.16
// start values a and steps da. The run arithmetic works on all quantities at
// once, four float lanes per vector: lane 0 of the first vector is q,
// quantity k sits in lane k + 1 (of the flattened vectors), and the kernels
// take their values from those lanes.
template <int m, class Pixels>
struct PerspectiveRule {
    static constexpr int count = m + 1; // q, then each quantity times q
    static constexpr int vectors = (count + 3) / 4;
    uint32_t* frame;
    Pixels pixels;
    int32_t runlength;
    int32_t runshift;
    raster::v4sf dadx[vectors] = {};
    raster::v4sf run[vectors] = {}; // change over one whole run

    void gradients(const float* d)
    {
        std::memcpy(dadx, d, count * sizeof(float));
        for (int j = 0; j < vectors; ++j) run[j] = static_cast<float>(runlength) * dadx[j];
    }

    void span(int32_t index, int32_t left, const float* start) const
    {
        using raster::nearest4;
        uint32_t* dst = frame + index;
        raster::v4sf x[vectors] = {}; // q and the quantities times q at the current run end
        std::memcpy(x, start, count * sizeof(float));
        raster::v4sf e[vectors]; // exact quantities at the current run end
        float z = 1.0f / x[0][0];
        for (int j = 0; j < vectors; ++j) e[j] = x[j] * z;
        while (left > 0) {
            raster::v4sf s[vectors];
            raster::v4si da[vectors];
            for (int j = 0; j < vectors; ++j) s[j] = e[j];
            if (left >= runlength) {
                for (int j = 0; j < vectors; ++j) x[j] += run[j];
                z = 1.0f / x[0][0];
                for (int j = 0; j < vectors; ++j) {
                    e[j] = x[j] * z;
                    da[j] = nearest4(e[j] - s[j]) >> runshift; // rounds toward minus infinity
                }
            } else {
                const float c = static_cast<float>(left);
                for (int j = 0; j < vectors; ++j) x[j] += c * dadx[j];
                z = 1.0f / x[0][0];
                for (int j = 0; j < vectors; ++j) {
                    e[j] = x[j] * z;
                    da[j] = nearest4((e[j] - s[j]) / c);
                }
            }
            // Every run restarts from the exact value, so errors do not build up.
            raster::v4si a[vectors];
            for (int j = 0; j < vectors; ++j) a[j] = nearest4(s[j]);
            // Runs of the usual 16 pixels get a copy of the kernel unrolled for that count.
            const int32_t n = std::min(left, runlength);
            if (n == 16)
                pixels.draw(dst, 16, a, da);
            else
                pixels.draw(dst, n, a, da);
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

// ---- Pixel kernels: n pixels from the 16.16 lanes a stepped by da ---------

using raster::v4si;

struct TexturePixels { // mode 4: the texel as it is; lanes (q, u, v)
    const uint32_t* image;

    // Two pixels per pass; the second pixel's coordinates are the first's
    // plus one step, so the result is that of one pixel per pass.
    void draw(uint32_t* __restrict dst, int32_t n, const v4si* a, const v4si* da) const
    {
        const uint32_t* __restrict tex = image;
        uint32_t u = static_cast<uint32_t>(a[0][1]), v = static_cast<uint32_t>(a[0][2]);
        const uint32_t du = static_cast<uint32_t>(da[0][1]), dv = static_cast<uint32_t>(da[0][2]);
        for (; n >= 2; n -= 2, dst += 2) {
            dst[0] = tex[texel(u, v)];
            dst[1] = tex[texel(u + du, v + dv)];
            u += 2 * du;
            v += 2 * dv;
        }
        if (n) dst[0] = tex[texel(u, v)];
    }
};

struct LitPixels { // mode 5: each colour byte through its own light row; lanes (q, u, blue, green | red, v)
    const uint32_t* image;

    void draw(uint32_t* dst, int32_t n, const v4si* a, const v4si* da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        uint32_t u = static_cast<uint32_t>(a[0][1]) << 8; // column in the top byte
        const uint32_t du = static_cast<uint32_t>(da[0][1]) << 8;
        // Blue, green, red and v step together; their integer parts times 256
        // are the LightTable rows of texel bytes 0, 1, 2 and the texture row.
        v4si level = __builtin_shufflevector(a[0], a[1], 2, 3, 4, 5);
        const v4si step = __builtin_shufflevector(da[0], da[1], 2, 3, 4, 5);
        uint8_t* __restrict bytes = reinterpret_cast<uint8_t*>(dst);
#pragma GCC unroll 16
        for (int32_t i = 0; i < n; ++i, bytes += 4) {
            const v4si rows = (level >> 8) & 0xFF00;
            const uint32_t t = tex[static_cast<uint32_t>(rows[3]) | (u >> 24)];
            const v4si index = rows | raster::texelbytes(t);
            std::memcpy(bytes, &t, 4); // the top byte stays the texel's
            bytes[0] = table[static_cast<uint32_t>(index[0])];
            bytes[1] = table[static_cast<uint32_t>(index[1])];
            bytes[2] = table[static_cast<uint32_t>(index[2])];
            level += step;
            u += du;
        }
    }
};

struct GlassPixels { // mode 10: one grey light row, then half texel plus half frame; lanes (q, u, v, green)
    const uint32_t* image;

    void draw(uint32_t* __restrict dst, int32_t n, const v4si* a, const v4si* da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        uint32_t u = static_cast<uint32_t>(a[0][1]) << 8; // column in the top byte
        const uint32_t du = static_cast<uint32_t>(da[0][1]) << 8;
        uint32_t v = static_cast<uint32_t>(a[0][2]), g = static_cast<uint32_t>(a[0][3]);
        const uint32_t dv = static_cast<uint32_t>(da[0][2]), dg = static_cast<uint32_t>(da[0][3]);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t t = tex[((v >> 8) & 0xFF00) | (u >> 24)];
            const uint8_t* row = table + ((g >> 8) & 0xFF00);
            const uint32_t light = row[t & 0xFF] | row[(t >> 8) & 0xFF] << 8 | row[(t >> 16) & 0xFF] << 16;
            // Both halves are taken before the sum (the low bits dropped), so
            // no byte carries into the next.
            dst[i] = (((light & 0xFEFEFE) + (dst[i] & 0xFEFEFE)) >> 1) | (t & 0xFF000000);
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
    const float* const quantities[5] = {FaceSetup.u, FaceSetup.blue, FaceSetup.green, FaceSetup.red, FaceSetup.v};
    drawperspective<5>(frame, LitPixels{image}, quantities);
}

void face_glass(Image32 frame, Image32 image)
{
    const float* const quantities[3] = {FaceSetup.u, FaceSetup.v, FaceSetup.green};
    drawperspective<3>(frame, GlassPixels{image}, quantities);
}
