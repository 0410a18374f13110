// Scaled additive sprites: a 256 x 256 image stretched over a rectangle and
// added to the frame with per-byte saturation.
#include <algorithm>

#include "raster/convert.h"
#include "raster/raster.h"

namespace {

// Per-byte saturating sum of the three colour bytes; top byte 0.
inline uint32_t addsaturate(uint32_t a, uint32_t b)
{
    a &= 0xFFFFFF;
    b &= 0xFFFFFF;
    const uint32_t sum = (a & 0x7F7F7F) + (b & 0x7F7F7F); // no carry between bytes
    const uint32_t carry = ((a & b) | ((a | b) & sum)) & 0x808080; // carry out of each byte's bit 7
    const uint32_t wrapped = sum ^ ((a ^ b) & 0x808080);
    return wrapped | ((carry << 1) - (carry >> 7)); // bytes that overflowed become 255
}

} // namespace

void drawsprite(Image32 image, Image32 frame, float cx, float cy, float w, float h)
{
    using raster::nearest32;
    using raster::truncate32;
    if (w == 0.0f || h == 0.0f) return;
    const int32_t width = DisplayState.width;
    const int32_t height = DisplayState.height;

    const float left = cx - 0.5f * w;
    const float top = cy - 0.5f * h;
    const int32_t x0 = raster::ceil32(left);
    const int32_t y0 = raster::ceil32(top);
    if (x0 >= width || y0 >= height) return;

    // The whole image spans the rectangle once: 2^24 / size in 16.16 texels per pixel.
    const int32_t du = nearest32(16777216.0f / w);
    const int32_t dv = nearest32(16777216.0f / h);
    const float fx = static_cast<float>(x0) - left;
    const float fy = static_cast<float>(y0) - top;
    const uint32_t u0 = static_cast<uint32_t>(truncate32(static_cast<float>(du) * fx));
    uint32_t v = static_cast<uint32_t>(truncate32(static_cast<float>(dv) * fy));
    const int64_t cols = std::min<int64_t>(nearest32(w - fx), int64_t{width} - x0);
    const int64_t rows = nearest32(h - fy);
    if (cols <= 0 || rows <= 0) return; // also every negative size

    // Rows and columns outside the frame are skipped, their texture steps
    // still taken (a multiple of a step wraps exactly as repeated adds).
    const int64_t firstrow = std::max<int64_t>(0, -int64_t{y0});
    const int64_t endrow = std::min<int64_t>(rows, int64_t{height} - y0);
    const int64_t firstcol = std::max<int64_t>(0, -int64_t{x0});
    if (firstrow >= endrow || firstcol >= cols) return;
    const uint32_t ustart = u0 + static_cast<uint32_t>(du) * static_cast<uint32_t>(firstcol);
    const int32_t n = static_cast<int32_t>(cols - firstcol);
    v += static_cast<uint32_t>(dv) * static_cast<uint32_t>(firstrow);

    const uint32_t* __restrict tex = image;
    for (int64_t r = firstrow; r < endrow; ++r) {
        uint32_t* __restrict dst = frame + (y0 + r) * width + (x0 + firstcol);
        const uint32_t* __restrict texrow = tex + ((v >> 8) & 0xFF00);
        uint32_t u = ustart;
        for (int32_t j = 0; j < n; ++j) {
            dst[j] = addsaturate(texrow[(u >> 16) & 0xFF], dst[j]);
            u += static_cast<uint32_t>(du);
        }
        v += static_cast<uint32_t>(dv);
    }
}
