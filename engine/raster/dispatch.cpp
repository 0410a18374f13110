// The draw dispatch: the render list's faces, farthest first, each with the
// filler of its object's draw mode; omnilight sprites and their stamps.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/convert.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

using raster::nearest32;
using raster::truncate32;

// These replace a float by its bits: the same results as comparing and
// choosing floats, and on the x87 a few integer instructions instead of a
// comparison whose flags travel through the status word.
inline uint32_t bitsof(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline uint32_t bitsat(const float* p)
{
    uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}

inline float frombits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline void storebits(float& to, uint32_t bits) { std::memcpy(&to, &bits, sizeof to); }

// 1.0 for either sign of zero.
inline float nonzerodepth(float z)
{
    const uint32_t bits = bitsof(z);
    return frombits(bits << 1 == 0 ? 0x3F800000u : bits);
}

// 0.0 for a light below zero: the sign bit and a magnitude from the least
// subnormal to infinity (-0.0 and NaN stay as they are).
inline uint32_t nonnegative(uint32_t light) { return light - 0x80000001u < 0x7F800000u ? 0u : light; }

// nonnegative of a corner's three light values; most have no sign bit at all.
inline void storelights(float& red, float& green, float& blue, int32_t p)
{
    const uint32_t r = bitsat(lr + p), g = bitsat(lg + p), b = bitsat(lb + p);
    if ((r | g | b) < 0x80000000u) {
        storebits(red, r);
        storebits(green, g);
        storebits(blue, b);
    } else {
        storebits(red, nonnegative(r));
        storebits(green, nonnegative(g));
        storebits(blue, nonnegative(b));
    }
}

// Non-negative floats below 2^31 (bits below 0x4F000000) order as their bits
// do, and their nearest integers in the same order.
constexpr uint32_t twoto31 = 0x4F000000u;

// The bits of the least non-negative float whose nearest integer is width or
// more; twoto31 when no float below 2^31 has one.
uint32_t rightedgebits(int32_t width)
{
    uint32_t lo = 0, hi = twoto31;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nearest32(frombits(mid)) >= width)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Whether every corner's nearest integer screen x is below 0, or every one
// is width or more: corners from +0 to below 2^31, the usual ones, are
// decided by their bits, without a conversion.
inline bool besidescreen(const uint32_t (&x)[3], int32_t width, uint32_t rightedge)
{
    if ((x[0] | x[1] | x[2]) < twoto31) // none left of the screen
        return x[0] >= rightedge && x[1] >= rightedge && x[2] >= rightedge;
    const int32_t n[3] = {nearest32(frombits(x[0])), nearest32(frombits(x[1])), nearest32(frombits(x[2]))};
    return (n[0] < 0 && n[1] < 0 && n[2] < 0) || (n[0] >= width && n[1] >= width && n[2] >= width);
}

// Whether the triangle walk would find no row of the face on the screen:
// every corner's row ceiling is below 0 (rows of -1.0 and less, whose bits
// are 0xBF800000 or more, negative NaNs with them) or every one is height
// or more (rows above lastrow = height - 1 up to +infinity; past 2^31 the
// ceilings all saturate alike). Decided on the rows' bits before the fill
// of the values the walk would never use.
inline bool besiderows(const float (&y)[3], uint32_t lastrow)
{
    const uint32_t b[3] = {bitsat(y), bitsat(y + 1), bitsat(y + 2)};
    constexpr uint32_t minusone = 0xBF800000u;
    if (b[0] >= minusone && b[1] >= minusone && b[2] >= minusone) return true;
    const uint32_t beyond = 0x7F800000u - lastrow; // lastrow < bits <= +infinity
    return b[0] - lastrow - 1 < beyond && b[1] - lastrow - 1 < beyond && b[2] - lastrow - 1 < beyond;
}

// The draw modes whose fillers walk the triangle: 3, 4, 5, 10 and 11.
inline bool walked(uint8_t drawmode) { return drawmode < 32 && (0xC38u >> drawmode & 1u) != 0; }

// step(i) for the corners i = 0, 1, 2, written out.
template <class Step>
inline void corners(Step step)
{
    step(0);
    step(1);
    step(2);
}

// The entry of every face 0 .. curface - 1, for the call being drawn: the
// first entry whose face range holds the face, or -1. Filled from the last
// entry to the first, so that where ranges overlap the first one stays.
std::vector<int32_t> entries;

void findentries()
{
    entries.assign(static_cast<size_t>(curface), -1);
    for (int32_t j = objs - 1; j >= 0; --j) {
        const int32_t first = std::clamp(firstface[j], 0, curface);
        const int32_t end = std::clamp(endface[j], first, curface);
        std::fill(entries.begin() + first, entries.begin() + end, j);
    }
}

// The object entry whose face range holds face a, or -1 (the ranges cover
// every face of a well-formed list).
int32_t entryof(int32_t a)
{
    if (objs <= 1) return 0;
    if (static_cast<uint32_t>(a) < static_cast<uint32_t>(curface)) return entries[a];
    for (int32_t j = 0; j < objs; ++j) // a face number beyond the list
        if (firstface[j] <= a && a < endface[j]) return j;
    return -1;
}

// Mode 9: the light's sprite, then its stamp. Point p holds the centre and
// the sprite width; point p + 1 the light's number and the sprite height.
// Not inlined: the x87 values of this rare case would cost every face of the
// dispatch a few instructions at its branches.
[[gnu::noinline]] void drawomnilight(Image32 frame, Image32 flare, int32_t p0, int32_t p1)
{
    const int32_t width = DisplayState.width;
    const int32_t height = DisplayState.height;
    const float cx = sx[p0];
    const float cy = static_cast<float>(height) - sy[p0];
    if (flare) drawsprite(flare, frame, cx, cy, nonzerodepth(sz[p0]), nonzerodepth(sz[p1]));

    const int32_t n = truncate32(sx[p1]);
    if (n < 0 || n >= maxomnilights) return; // not a light of the table
    Omnilight& light = omnilights[n];
    light.stampx = nearest32(cx);
    light.stampy = nearest32(cy);
    if (light.stampx < 0 || light.stampy < 0 || light.stampx >= width || light.stampy >= height) return;
    // Fillers and sprites write other top bytes, so a later face over the
    // centre makes the pixel differ from the stamp.
    uint32_t& pixel = frame[light.stampy * width + light.stampx];
    pixel += 0x01000000;
    light.stamppixel = pixel;
}

void drawcorners(Image32 frame) // mode 14
{
    const int32_t width = DisplayState.width;
    const int32_t height = DisplayState.height;
    for (int i = 0; i < 3; ++i) {
        const int32_t x = nearest32(FaceSetup.x[i]);
        const int32_t y = nearest32(FaceSetup.y[i]);
        if (x >= 0 && x < width && y >= 0 && y < height) frame[y * width + x] = 0x00FFFFFF;
    }
}

// The points by value: an array by reference would keep every face's in memory.
void drawedges8(int32_t p0, int32_t p1, int32_t p2, uint8_t* aux, int32_t auxrows) // mode 26
{
    const int32_t p[3] = {p0, p1, p2};
    int32_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = truncate32(sx[p[i]]); // screen y as it is, not flipped
        y[i] = truncate32(sy[p[i]]);
    }
    drawline8(x[0], y[0], x[1], y[1], 55, aux, auxrows);
    drawline8(x[2], y[2], x[1], y[1], 55, aux, auxrows);
    drawline8(x[0], y[0], x[2], y[2], 55, aux, auxrows);
}

} // namespace

void drawlist3d(Image32 frame, uint8_t* aux, int32_t auxrows)
{
    if (curface == 0 || curpoint == 0 || objs == 0) return;
    const int32_t width = DisplayState.width;
    const int32_t height = DisplayState.height;
    // Read from memory at every use: kept in an x87 register through the loop
    // it would cost more at the loop's branches than the loads do.
    const volatile float rowflip = static_cast<float>(height);
    FaceSetupRecord& f = FaceSetup;
    const uint32_t rightedge = rightedgebits(width);
    const uint32_t lastrow = bitsof(static_cast<float>(height - 1));
    if (objs > 1) findentries();

    for (int32_t k = 0; k < curface; ++k) {
        const int32_t a = order[k];
        const int32_t j = entryof(a);
        if (j < 0) continue;
        const Image32 tex = image[j];
        const uint8_t drawmode = mode[j];
        const int32_t p[3] = {pa[a], pb[a], pc[a]};
        const uint32_t x[3] = {bitsat(sx + p[0]), bitsat(sx + p[1]), bitsat(sx + p[2])};
        corners([&](int i) { storebits(f.x[i], x[i]); });

        if (drawmode == 9) drawomnilight(frame, tex, p[0], p[1]);

        // Faces wholly beside the screen; the fillers clip rows themselves.
        if (besidescreen(x, width, rightedge)) continue;

        corners([&](int i) { f.y[i] = rowflip - sy[p[i]]; });
        if (walked(drawmode) && besiderows(f.y, lastrow)) continue;
        corners([&](int i) { f.z[i] = nonzerodepth(sz[p[i]]); });
        switch (drawmode) {
        case 3:
            corners([&](int i) {
                f.u[i] = au[p[i]];
                f.v[i] = av[p[i]];
            });
            if (tex) face_affine(frame, tex);
            break;
        case 4:
            corners([&](int i) {
                f.u[i] = tu[p[i]];
                f.v[i] = tv[p[i]];
            });
            if (tex) face_persp(frame, tex);
            break;
        case 5:
            corners([&](int i) {
                f.u[i] = tu[p[i]];
                f.v[i] = tv[p[i]];
                storelights(f.red[i], f.green[i], f.blue[i], p[i]);
            });
            if (tex) face_lit(frame, tex);
            break;
        case 10:
            corners([&](int i) {
                f.u[i] = tu[p[i]];
                f.v[i] = tv[p[i]];
                const uint32_t grey = nonnegative(bitsat(au + p[i]));
                storebits(f.red[i], grey);
                storebits(f.green[i], grey);
                storebits(f.blue[i], grey);
            });
            if (tex) face_glass(frame, tex);
            break;
        case 11:
            face_depthid(frame, image2[j], a);
            break;
        case 14:
            drawcorners(frame);
            break;
        case 26:
            if (aux) drawedges8(p[0], p[1], p[2], aux, auxrows);
            break;
        default: // 9 is drawn above; other modes draw nothing
            break;
        }
    }
}

void drawline8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value, uint8_t* aux, int32_t auxrows)
{
    if (!aux || auxrows <= 0) return;
    const int64_t size = int64_t{auxpitch} * auxrows;
    auto plot = [&](int64_t x, int64_t y) {
        const int64_t at = x + int64_t{auxpitch} * y;
        if (at >= 0 && at < size) aux[at] = value;
    };
    const int64_t dx = std::llabs(int64_t{x1} - x0);
    const int64_t dy = std::llabs(int64_t{y1} - y0);
    const int64_t stepx = x1 < x0 ? -1 : 1;
    const int64_t stepy = y1 < y0 ? -1 : 1;
    int64_t x = x0, y = y0, err = 0;
    if (dx > dy) {
        for (int64_t i = 0; i < dx; ++i) {
            err += dy;
            if (err >= dx) {
                err -= dx;
                y += stepy;
            }
            plot(x, y);
            x += stepx;
        }
    } else {
        const int64_t steps = dy > 0 ? dy : 1;
        for (int64_t i = 0; i < steps; ++i) {
            err += dx;
            if (err >= dy) {
                err -= dy;
                x += stepx;
            }
            plot(x, y);
            y += stepy;
        }
    }
}
