// Scaled additive sprites: a 256 x 256 image stretched over a rectangle and
// added to the frame with per-byte saturation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/convert.h"
#include "raster/raster.h"

#if VEDA_X87
namespace {

// The texel column of each pixel of the sprite being drawn, the same in every
// row: u's bits 16 to 23 (kept between calls, which only ever grow it).
std::vector<uint8_t> rowcolumns;

// The sprite pixel at (edi, ecx, 4) plus at bytes, its column at (ebp, ecx)
// plus next: each colour byte the processor's byte add of texel and frame
// byte, the carry turned into 255 (sbb, or), stored as two half words, the
// second with top byte 0.
#define VEDA_ADDPIXEL(at, next)                 \
    "movzbl " next "(%%ebp,%%ecx), %%ebx\n\t"   \
    "movl (%%esi,%%ebx,4), %%eax\n\t"           \
    "addb " at "(%%edi,%%ecx,4), %%al\n\t"      \
    "sbbb %%dl, %%dl\n\t"                       \
    "orb %%dl, %%al\n\t"                        \
    "addb " at "+1(%%edi,%%ecx,4), %%ah\n\t"    \
    "sbbb %%dl, %%dl\n\t"                       \
    "orb %%dl, %%ah\n\t"                        \
    "movw %%ax, " at "(%%edi,%%ecx,4)\n\t"      \
    "movzbl 2(%%esi,%%ebx,4), %%eax\n\t"        \
    "addb " at "+2(%%edi,%%ecx,4), %%al\n\t"    \
    "sbbb %%dl, %%dl\n\t"                       \
    "orb %%dl, %%al\n\t"                        \
    "movw %%ax, " at "+2(%%edi,%%ecx,4)\n\t"

// One row of n > 0 pixels in the DOS build, pixel j from texel column
// columns[j]. A zero texel only clears the pixel's top byte, and a flare
// image's zero texels (a third of it) lie around the picture: the row's zero
// texels at either end are cleared first, from the last pixel back, then from
// the first on, and the pixels between take the sum, two a pass, without a
// test (a zero texel there adds nothing). ebp holds the columns: no memory
// operand is used while it does.
void addrow(uint32_t* dst, const uint32_t* texrow, const uint8_t* columns, int32_t n)
{
    __asm__ volatile(
        "pushl %%ebp\n\t"
        "movl %%eax, %%ebp\n\t"
        "decl %%ecx\n"
        "1:\n\t" // zero texels from the last pixel back
        "movzbl (%%ebp,%%ecx), %%ebx\n\t"
        "cmpl $0, (%%esi,%%ebx,4)\n\t"
        "jne 2f\n\t"
        "movb $0, 3(%%edi,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jns 1b\n\t"
        "jmp 6f\n" // a row of zero texels
        "2:\n\t" // from here on pixels count up to 0 after the last non-zero texel
        "leal 4(%%edi,%%ecx,4), %%edi\n\t"
        "leal 1(%%ebp,%%ecx), %%ebp\n\t"
        "notl %%ecx\n\t"
        "jmp 4f\n"
        "3:\n\t" // zero texels from the first pixel on, up to that one at most
        "movb $0, 3(%%edi,%%ecx,4)\n\t"
        "incl %%ecx\n"
        "4:\n\t"
        "movzbl (%%ebp,%%ecx), %%ebx\n\t"
        "cmpl $0, (%%esi,%%ebx,4)\n\t"
        "je 3b\n\t"
        "testb $1, %%cl\n\t" // an odd count starts with the second pixel of a pass
        "jz 5f\n\t"
        "decl %%ecx\n\t"
        "jmp 7f\n"
        "5:\n\t"
        VEDA_ADDPIXEL("0", "0")
        "7:\n\t"
        VEDA_ADDPIXEL("4", "1")
        "addl $2, %%ecx\n\t"
        "jnz 5b\n"
        "6:\n\t"
        "popl %%ebp"
        : "+D"(dst), "+c"(n), "+a"(columns)
        : "S"(texrow)
        : "ebx", "edx", "cc", "memory");
}

#undef VEDA_ADDPIXEL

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
#if VEDA_X87
    if (rowcolumns.size() < static_cast<size_t>(n)) rowcolumns.resize(static_cast<size_t>(n));
    uint32_t u = ustart;
    for (int32_t j = 0; j < n; ++j, u += step) rowcolumns[j] = static_cast<uint8_t>(u >> 16);
#endif
    uint32_t* __restrict dst = frame + (y0 + firstrow) * width + (x0 + firstcol);
    for (int32_t r = static_cast<int32_t>(endrow - firstrow); r > 0; --r, dst += width) {
        const uint32_t* __restrict texrow = image + ((v >> 8) & 0xFF00);
#if VEDA_X87
        addrow(dst, texrow, rowcolumns.data(), n);
#else
        uint32_t u = ustart;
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
