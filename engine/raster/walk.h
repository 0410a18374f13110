// The triangle walk shared by every span filler.
//
// The corners of FaceSetup are sorted by row, faces that cannot be seen are
// rejected, and a left and a right edge are walked in 16.16 fixed point row by
// row. Each row's span runs from the first pixel centre at or right of the left
// edge to the pixel before the right edge, clipped to the frame. A filler
// supplies only its span rule:
//
//   static constexpr int count;   number of carried float values
//   using Lanes = floatlanes<count>;
//   void gradients(const Lanes& dadx);
//       their per-pixel steps along a row, once per triangle before any span
//   void span(int32_t index, int32_t count, const RowStart<count>& start);
//       count > 0 pixels from frame index `index` on, the carried values at
//       the first pixel's centre being start.values()
//
// walktriangle(rule, corners) calls corners(corner) only for a face that
// passes its rejection tests, so a filler's set-up of the carried values is
// not spent on faces that cover no pixel centre.
//
// The carried values are interpolated linearly in screen space, all of them
// at once in the lanes of one vector: lane k of corner[i] is value k at
// corner i. Every lane gets exactly the float operations, in exactly the
// order, a value of its own would get; the edges step in integers, so every
// filler covers the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/settings.h"
#include "raster/convert.h"
#include "raster/raster.h"

namespace raster {

// A span's first pixel centre, px pixels right of where the row meets the
// left edge: the carried values there are edge + dadx * px. A rule takes
// them whole (values()) or computes them within its own lane by lane work.
template <int n> struct RowStart {
    const floatlanes<n>& edge;
    const floatlanes<n>& dadx;
    float px;

    floatlanes<n> values() const
    {
        floatlanes<n> start = {};
        lanewise<n>([&](auto& s, const auto& e, const auto& d) { s = e + d * px; }, start, edge, dadx);
        return start;
    }
};

template <class Rule, class Corners>
void walktriangle(Rule& rule, Corners corners)
{
    using Lanes = floatlanes<Rule::count>;
    FaceSetupRecord& f = FaceSetup;
    const int32_t width = DisplayState.width;
    const int32_t height = DisplayState.height;

    // Sort by row; strict comparisons keep corners of equal rows in order.
    int top = 0, mid = 1, bot = 2;
    if (f.y[top] > f.y[mid]) std::swap(top, mid);
    if (f.y[top] > f.y[bot]) std::swap(top, bot);
    if (f.y[mid] > f.y[bot]) std::swap(mid, bot);

    const int32_t cx[3] = {ceil32(f.x[0]), ceil32(f.x[1]), ceil32(f.x[2])};
    const int32_t cytop = ceil32(f.y[top]), cymid = ceil32(f.y[mid]), cybot = ceil32(f.y[bot]);
    if (cx[top] == cx[mid] && cx[mid] == cx[bot]) return; // one pixel column
    if (cytop == cybot) return;                           // no row centre inside
    if (cybot < 0 || cytop >= height) return;
    if (cx[0] < 0 && cx[1] < 0 && cx[2] < 0) return;
    if (cx[0] >= width && cx[1] >= width && cx[2] >= width) return;

    Lanes corner[3];
    corners(corner);
    for (int i = 0; i < 3; ++i) f.fx[i] = truncate32(f.x[i] * 65536.0f);
    const int32_t* fx = f.fx;

    const float dytm = f.y[mid] - f.y[top];
    const float dytb = f.y[bot] - f.y[top];
    const float dymb = f.y[bot] - f.y[mid];

    // Long edge top -> bot, and which side it is at the middle corner's row.
    const int32_t slong = nearest32(static_cast<float>(wrapsub(fx[bot], fx[top])) / dytb);
    const float xmidlong = static_cast<float>(fx[top]) + static_cast<float>(slong) * dytm;
    const float w = static_cast<float>(fx[mid]) - xmidlong;
    if (w == 0.0f) return; // collinear
    const bool longleft = w > 0.0f;

    // The values' steps down the long edge and along a row: across the
    // triangle at the middle corner's row, from the long edge to that corner.
    Lanes dlong = {}, dadx = {};
    lanewise<Rule::count>(
        [&](auto& dl, auto& dx, const auto& ctop, const auto& cmid, const auto& cbot) {
            dl = (cbot - ctop) / dytb;
            const auto amidlong = ctop + dl * dytm;
            dx = (cmid - amidlong) * 65536.0f / w;
        },
        dlong, dadx, corner[top], corner[mid], corner[bot]);
    rule.gradients(dadx);

    int32_t xl = 0, xr = 0, sl = 0, sr = 0;
    Lanes edge = {}, dady = {};
    // The left edge's step and its values at the first row from corner c0.
    auto placeedge = [&](const Lanes& c0, float p) {
        lanewise<Rule::count>([&](auto& e, const auto& a, const auto& d) { e = a + d * p; }, edge, c0, dady);
    };
    auto placeleft = [&](const Lanes& c0, const Lanes& c1, float dy, float p) {
        lanewise<Rule::count>(
            [&](auto& d, auto& e, const auto& a, const auto& b) {
                d = (b - a) / dy;
                e = a + d * p;
            },
            dady, edge, c0, c1);
    };

    // Row r's span from pixel xs (before the left clip) to xe (exclusive,
    // clipped), not empty: tested by the caller, so empty rows cost no call.
    auto drawrow = [&](int32_t r, int32_t xs, int32_t xe) {
        float px = static_cast<float>(wrapsub(static_cast<int32_t>(static_cast<uint32_t>(xs) << 16), xl)) /
                   65536.0f;
        if (xs < 0) { // left clip: the values advance across the clipped pixels
            px = px - static_cast<float>(xs);
            xs = 0;
        }
        rule.span(r * width + xs, xe - xs, RowStart<Rule::count>{edge, dadx, px});
    };
    auto row = [&](int32_t r) {
        const int32_t xs = ceil16(xl), xe = std::min(ceil16(xr), width);
        if (r >= 0 && xe > std::max(xs, 0)) drawrow(r, xs, xe);
    };
    // Rows above the frame still step the edges, so clipping changes no value.
    auto steprow = [&] {
        xl = wrapadd(xl, sl);
        xr = wrapadd(xr, sr);
        lanewise<Rule::count>([](auto& e, const auto& d) { e += d; }, edge, dady);
    };

    // Upper part: rows cytop up to cymid (exclusive).
    const float py = static_cast<float>(cytop) - f.y[top];
    if (cytop < cymid) {
        const int32_t sshort = nearest32(static_cast<float>(wrapsub(fx[mid], fx[top])) / dytm);
        if (longleft) {
            sl = slong;
            sr = sshort;
            dady = dlong;
            placeedge(corner[top], py);
        } else {
            sl = sshort;
            sr = slong;
            placeleft(corner[top], corner[mid], dytm, py);
        }
        xl = truncate32(static_cast<float>(fx[top]) + static_cast<float>(sl) * py);
        xr = truncate32(static_cast<float>(fx[top]) + static_cast<float>(sr) * py);
    } else {
        // No upper rows: place the long edge only; the lower part sets the short one.
        const int32_t xlong = truncate32(static_cast<float>(fx[top]) + static_cast<float>(slong) * py);
        if (longleft) {
            xl = xlong;
            sl = slong;
            dady = dlong;
            placeedge(corner[top], py);
        } else {
            xr = xlong;
            sr = slong;
        }
    }
    for (int32_t r = cytop; r < cymid; ++r) {
        if (r >= height) return;
        row(r);
        steprow();
    }

    // Lower part: rows cymid through cybot inclusive.
    if (cymid == cybot) return;
    const float pm = static_cast<float>(cymid) - f.y[mid];
    const int32_t smb = nearest32(static_cast<float>(wrapsub(fx[bot], fx[mid])) / dymb);
    if (!longleft) {
        sl = smb;
        xl = truncate32(static_cast<float>(fx[mid]) + static_cast<float>(smb) * pm);
        placeleft(corner[mid], corner[bot], dymb, pm);
    } else {
        sr = smb;
        xr = truncate32(static_cast<float>(fx[mid]) + static_cast<float>(smb) * pm);
    }
    for (int32_t r = cymid; r <= cybot && r < height; ++r) {
        row(r);
        steprow();
    }
}

} // namespace raster
