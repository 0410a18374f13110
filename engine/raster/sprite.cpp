// Scaled additive sprites: a 256 x 256 image stretched over a rectangle and
// added to the frame with per-byte saturation.
#include <algorithm>
#include <cstring>

#include "raster/convert.h"
#include "raster/raster.h"

#if VEDA_X87
namespace {

// One row of n > 0 pixels in the DOS build, from column u of texrow stepped
// by step: each colour byte added with the processor's byte adds, the carry
// turned into 255 (sbb, or), the top byte 0. About two thirds of the
// instructions of the four-byte-lane formula on the i386's few registers.
// A zero texel (a third or more of a flare image) only clears the top byte.
void addrow(uint32_t* dst, const uint32_t* texrow, uint32_t u, uint32_t step, int32_t n)
{
    __asm__ volatile(
        "1:\n\t"
        "movzbl %[column], %%eax\n\t" // the texel column: u's bits 16 to 23
        "movl (%[tex],%%eax,4), %%eax\n\t"
        "testl %%eax, %%eax\n\t"
        "jz 3f\n\t"
        "movl (%[dst]), %%ebx\n\t"
        "addb %%bl, %%al\n\t" // byte 0
        "sbbb %%cl, %%cl\n\t"
        "orb %%cl, %%al\n\t"
        "addb %%bh, %%ah\n\t" // byte 1
        "sbbb %%cl, %%cl\n\t"
        "orb %%cl, %%ah\n\t"
        "rorl $16, %%eax\n\t" // byte 2, then the top byte cleared
        "rorl $16, %%ebx\n\t"
        "addb %%bl, %%al\n\t"
        "sbbb %%cl, %%cl\n\t"
        "orb %%cl, %%al\n\t"
        "movb $0, %%ah\n\t"
        "rorl $16, %%eax\n\t"
        "movl %%eax, (%[dst])\n"
        "2:\n\t"
        "addl $4, %[dst]\n\t"
        "addl %[step], %[u]\n\t"
        "decl %[n]\n\t"
        "jnz 1b\n\t"
        "jmp 4f\n"
        "3:\n\t"
        "movb $0, 3(%[dst])\n\t"
        "jmp 2b\n"
        "4:"
        : [dst] "+r"(dst), [u] "+m"(u), [n] "+m"(n)
        : [column] "m"(reinterpret_cast<const uint8_t*>(&u)[2]), [tex] "r"(texrow), [step] "d"(step)
        : "eax", "ebx", "ecx", "cc", "memory");
}

} // namespace
#endif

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

    const uint32_t step = static_cast<uint32_t>(du);
    for (int64_t r = firstrow; r < endrow; ++r) {
        uint32_t* __restrict dst = frame + (y0 + r) * width + (x0 + firstcol);
        const uint32_t* __restrict texrow = image + ((v >> 8) & 0xFF00);
        uint32_t u = ustart;
#if VEDA_X87
        addrow(dst, texrow, u, step, n);
#else
        int32_t j = 0;
        for (; j + 4 <= n; j += 4, u += 4 * step) { // four pixels per pass
            const raster::v4su texels = {texrow[(u >> 16) & 0xFF], texrow[((u + step) >> 16) & 0xFF],
                                         texrow[((u + 2 * step) >> 16) & 0xFF],
                                         texrow[((u + 3 * step) >> 16) & 0xFF]};
            raster::v4su old;
            std::memcpy(&old, dst + j, sizeof old);
            const raster::v4su sum = raster::addsaturate4(texels, old);
            std::memcpy(dst + j, &sum, sizeof sum);
        }
        for (; j < n; ++j, u += step)
            dst[j] = raster::addsaturate4(raster::v4su{texrow[(u >> 16) & 0xFF]}, raster::v4su{dst[j]})[0];
#endif
        v += static_cast<uint32_t>(dv);
    }
}
