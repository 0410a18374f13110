// Bilinear scaling in 8.8 fixed point. The pair weights are 255 - w and w, so
// every result carries a factor of 255 x 255 / 65536 (white becomes FDh).
//
// The mix is separable: the horizontal pass of source row r at destination
// column x does not depend on the destination row, so each needed source row
// is mixed once per band of columns and kept, and the vertical pass, the same
// for every column, runs as vector code.
#include <algorithm>
#include <utility>

#include "core/vectorpaths.h"
#include "image/effects.h"
#include "image/pixelkernels.h"

namespace {

constexpr int32_t bandwidth = 512; // destination columns per pass

// One source row mixed horizontally: blue in the low and red in the high half
// of `bluered`, green alone; each value is at most 255 x 255.
struct MixedRow {
    int64_t row = -1;
    uint32_t bluered[bandwidth];
    uint32_t green[bandwidth];
};

struct Scale {
    const uint32_t* source;
    int64_t sw, last, stepx;
};

// Row r of the source read as one run of pixels: index r x sw + sx and its
// right neighbour, both clamped to the last pixel.
void mixrow(const Scale& s, int64_t r, int32_t x0, int32_t count, MixedRow& out)
{
    out.row = r;
    for (int32_t i = 0; i < count; i++) {
        const int64_t fx = (x0 + i) * s.stepx;
        const int64_t index = std::min(r * s.sw + (fx >> 8), s.last);
        const uint32_t left = s.source[index];
        const uint32_t right = s.source[std::min(index + 1, s.last)];
        const uint32_t wx = static_cast<uint32_t>(fx & 255);
        out.bluered[i] = (left & 0x00FF00FFu) * (255 - wx) + (right & 0x00FF00FFu) * wx;
        out.green[i] = ((left >> 8) & 255) * (255 - wx) + ((right >> 8) & 255) * wx;
    }
}

// The vertical pass of one band of a destination row.
void mixcolumns(const MixedRow& top, const MixedRow& bottom, uint32_t wy, int32_t count, uint32_t* out)
{
#if VEDA_SSE2
    if (vectorpath >= VectorPath::avx2) {
        mixpixelsavx2(top.bluered, top.green, bottom.bluered, bottom.green, wy, count, out);
        return;
    }
#endif
    mixpixels(top.bluered, top.green, bottom.bluered, bottom.green, wy, count, out);
}

} // namespace

void scaleimage(const uint32_t* source, Image32 destination, int32_t sw, int32_t sh, int32_t dw, int32_t dh)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const Scale s{source, sw, int64_t{sw} * sh - 1, int64_t{sw} * 256 / dw};
    const int64_t stepy = int64_t{sh} * 256 / dh;
    MixedRow rows[2];
    for (int32_t x0 = 0; x0 < dw; x0 += bandwidth) {
        const int32_t count = std::min(bandwidth, dw - x0);
        MixedRow* top = &rows[0];
        MixedRow* bottom = &rows[1];
        top->row = bottom->row = -1;
        for (int32_t y = 0; y < dh; y++) {
            // p10 and p11 lie one source width further on: row sy + 1.
            const int64_t fy = y * stepy;
            const int64_t sy = fy >> 8;
            if (bottom->row == sy)
                std::swap(top, bottom);
            if (top->row != sy)
                mixrow(s, sy, x0, count, *top);
            if (bottom->row != sy + 1)
                mixrow(s, sy + 1, x0, count, *bottom);
            mixcolumns(*top, *bottom, static_cast<uint32_t>(fy & 255), count, destination + int64_t{y} * dw + x0);
        }
    }
}
