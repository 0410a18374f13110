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
// once in the lanes of one vector: lane 0 is q, lane k + 1 quantity k, and the
// kernels take their values from those lanes.
template <int m, class Pixels>
struct PerspectiveRule {
    static constexpr int count = m + 1; // q, then each quantity times q
    using Lanes = raster::floatlanes<count>;
    using Steps = raster::intlanes<count>;
    PerspectiveRule(uint32_t* frame, Pixels pixels, int32_t runlength, int32_t runshift)
        : frame(frame), pixels(pixels), runlength(runlength), runshift(runshift)
    {
    }

    uint32_t* frame;
    Pixels pixels;
    int32_t runlength;
    int32_t runshift;
    Lanes dadx = {};

    void gradients(const Lanes& d) { dadx = d; }

    // The last (or only) run of fewer than runlength pixels, from the exact
    // values s at its start and the quotients x there: the step is the
    // change divided by the pixel count.
    void lastrun(uint32_t* dst, int32_t n, const Lanes& s, const Lanes& x) const
    {
        const float c = static_cast<float>(n);
        const Lanes end = x + c * dadx;
        const Lanes e = end * (1.0f / end[0]);
        pixels.draw(dst, n, raster::nearestlanes(s), raster::nearestlanes((e - s) / c));
    }

    // A short span of n pixels from the carried values start: the exact
    // quantities at both ends and the step, their change divided by the
    // pixel count.
    void shortsteps(Steps& a, Steps& da, int32_t n, const raster::RowStart<count>& row) const
    {
        const float c = static_cast<float>(n);
        const float q = row.edge[0] + row.dadx[0] * row.px;
        const float z0 = 1.0f / q, z1 = 1.0f / (q + c * dadx[0]);
        // Lane 0 (q) of the steps is not drawn: the x87 leaves it out.
        raster::lane(a, 0) = raster::lane(da, 0) = 0;
        raster::lanewise<count, 1>(
            [&](auto& ak, auto& dak, const auto& edge, const auto& dk) {
                const auto start = edge + dk * row.px;
                const auto s = start * z0, e = (start + c * dk) * z1;
                raster::storenearest(ak, s);
                raster::storenearest(dak, (e - s) / c);
            },
            a, da, row.edge, dadx);
    }

#if VEDA_X87
    void flush() {} // short spans are drawn at once
#else
    // Short spans wait here and are drawn a batch at a time: the division
    // chains of a batch's rows are independent of each other and of the
    // pixels, so they overlap instead of each waiting for the one before.
    // Rows never share pixels, so the order of drawing them does not matter.
    struct Pending {
        uint32_t* dst;
        int32_t n;
        Steps a, da;
    };
    static constexpr int32_t maxpending = 16;
    Pending pending[maxpending]; // filled before it is read
    int32_t pendings = 0;

    void flush()
    {
        for (int32_t i = 0; i < pendings; ++i) pixels.draw(pending[i].dst, pending[i].n, pending[i].a, pending[i].da);
        pendings = 0;
    }
#endif

    void span(int32_t index, int32_t left, const raster::RowStart<count>& start)
    {
        uint32_t* dst = frame + index;
        if (left >= runlength) {
#if VEDA_X87
            if constexpr (requires { pixels.drawlong(dst, left, start, dadx, runlength, runshift); })
                pixels.drawlong(dst, left, start, dadx, runlength, runshift);
            else
#endif
                runs(dst, left, start);
            return;
        }
#if VEDA_X87
        // The x87 overlaps no division with other work, so a batch would
        // only cost its copies: the span is drawn at once.
        if constexpr (requires { pixels.drawshort(dst, left, start, dadx); }) {
            pixels.drawshort(dst, left, start, dadx); // shortsteps and draw in one
        } else {
            Steps a, da;
            shortsteps(a, da, left, start);
            pixels.draw(dst, left, a, da);
        }
#else
        Pending& p = pending[pendings++];
        p.dst = dst;
        p.n = left;
        shortsteps(p.a, p.da, left, start);
        // Faces come in depth order, not texture by texture, so the span's
        // texels are often not cached: ask for them now.
        __builtin_prefetch(pixels.texelat(p.a));
        if (pendings == maxpending) flush();
#endif
    }

    // A span of runlength pixels or more: whole runs, a batch at a time (the
    // divisions of a batch are independent of each other and of the pixels,
    // so they overlap), then the rest. Out of line, so that the short spans'
    // code around the call keeps a small frame.
    [[gnu::noinline]] void runs(uint32_t* dst, int32_t left, const raster::RowStart<count>& start) const
    {
        constexpr int32_t batch = 8;
        const Lanes run = static_cast<float>(runlength) * dadx; // change over one whole run
        Lanes x = start.values();     // quotients at the current run end
        Lanes e = x * (1.0f / x[0]); // exact quantities there
        while (left >= runlength) {
            const int32_t runcount = std::min(left >> runshift, batch);
            Steps a[batch], da[batch];
            for (int32_t r = 0; r < runcount; ++r) {
                const Lanes s = e;
                x += run;
                e = x * (1.0f / x[0]);
                a[r] = raster::nearestlanes(s); // every run restarts from the exact value
                da[r] = raster::shiftdown(raster::nearestlanes(e - s), runshift); // rounds toward minus infinity
            }
            for (int32_t r = 0; r < runcount; ++r, dst += runlength) {
                if (runlength == 16) // the usual length gets a copy unrolled for it
                    pixels.draw(dst, 16, a[r], da[r]);
                else
                    pixels.draw(dst, runlength, a[r], da[r]);
            }
            left -= runcount << runshift;
        }
        if (left > 0) lastrun(dst, left, e, x);
    }
};

// quantities(corner) fills corner[i] with 1 in lane 0 and corner i's
// quantities in the lanes after.
template <int m, class Pixels, class Quantities>
void drawperspective(Image32 frame, Pixels pixels, Quantities quantities)
{
    int32_t length, shift;
    if (!runsettings(length, shift)) return;
#if VEDA_X87
    const raster::FloatPrecision precision;
#endif
    PerspectiveRule<m, Pixels> rule{frame, pixels, length, shift};
    // Carried values: q, then each quantity times q.
    raster::walktriangle(rule, [&](raster::floatlanes<m + 1> (&carried)[3]) {
        const FaceSetupRecord& f = FaceSetup;
        const raster::v4sf q = 1.0f / raster::v4sf{f.z[0], f.z[1], f.z[2], 1.0f};
        raster::floatlanes<m + 1> corner[3];
        quantities(corner);
        raster::lanewise<m + 1>(
            [&](auto& c0, auto& c1, auto& c2, const auto& a0, const auto& a1, const auto& a2) {
                c0 = a0 * q[0];
                c1 = a1 * q[1];
                c2 = a2 * q[2];
            },
            carried[0], carried[1], carried[2], corner[0], corner[1], corner[2]);
    });
    rule.flush();
}

// ---- Pixel kernels: n pixels from the 16.16 lanes a stepped by da ---------

using raster::v4si;
using raster::v4su;

struct TexturePixels { // mode 4: the texel as it is; lanes (q, u, v)
    const uint32_t* image;

    const uint32_t* texelat(const v4si& a) const { return image + texel(a[1], a[2]); }

    // Four pixels per pass, their texel indices computed together; each
    // pixel's coordinates are the first's plus its number of steps, so the
    // result is that of one pixel per pass.
    void draw(uint32_t* __restrict dst, int32_t n, const v4si& a, const v4si& da) const
    {
        const uint32_t* __restrict tex = image;
        const uint32_t du = static_cast<uint32_t>(da[1]), dv = static_cast<uint32_t>(da[2]);
        uint32_t u = static_cast<uint32_t>(a[1]), v = static_cast<uint32_t>(a[2]);
        if (n >= 4) {
            // u one byte up, so its texel column is the top byte.
            v4su uu = v4su{u, u + du, u + 2 * du, u + 3 * du} << 8;
            v4su vv = v4su{v, v + dv, v + 2 * dv, v + 3 * dv};
            const v4su du4 = v4su{} + ((4 * du) << 8), dv4 = v4su{} + 4 * dv;
            for (; n >= 4; n -= 4, dst += 4) {
                const v4su index = ((vv >> 8) & 0xFF00) | (uu >> 24);
                dst[0] = tex[index[0]];
                dst[1] = tex[index[1]];
                dst[2] = tex[index[2]];
                dst[3] = tex[index[3]];
                uu += du4;
                vv += dv4;
            }
            u = uu[0] >> 8; // the top byte is lost, but only bits 16 to 23 select the texel
            v = vv[0];
        }
        for (; n > 0; --n, ++dst) {
            *dst = tex[texel(u, v)];
            u += du;
            v += dv;
        }
    }
};

// Lane k of four consecutive pixels of a run: the lanes at the first pixel
// stepped by `step`, transposed so that lanes[k] holds lane k of pixels 0 to
// 3, and steps[k] that lane's step over four pixels in every lane.
struct FourPixels {
    v4su lanes[4];
    v4su steps[4];

    // Unsigned lanes: the 16.16 values wrap as the processor's adds do.
    FourPixels(const v4si& start, const v4si& delta)
    {
        const v4su first = reinterpret_cast<v4su>(start), step = reinterpret_cast<v4su>(delta);
        const v4su p1 = first + step, p2 = p1 + step, p3 = p2 + step;
        const v4su low01 = __builtin_shufflevector(first, p1, 0, 4, 1, 5), low23 = __builtin_shufflevector(p2, p3, 0, 4, 1, 5);
        const v4su high01 = __builtin_shufflevector(first, p1, 2, 6, 3, 7), high23 = __builtin_shufflevector(p2, p3, 2, 6, 3, 7);
        lanes[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
        lanes[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
        lanes[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
        lanes[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
        const v4su four = step << 2;
        steps[0] = __builtin_shufflevector(four, four, 0, 0, 0, 0);
        steps[1] = __builtin_shufflevector(four, four, 1, 1, 1, 1);
        steps[2] = __builtin_shufflevector(four, four, 2, 2, 2, 2);
        steps[3] = __builtin_shufflevector(four, four, 3, 3, 3, 3);
    }
};

#if !VEDA_X87
// A LightTable row or texture row index: the integer part of a 16.16 value
// times 256.
inline v4su rowof(const v4su& value) { return value >> 8 & 0xFF00; }
#endif

struct LitPixels { // mode 5: each colour byte through its own light row; lanes (q, u, blue, green, red, v)
    const uint32_t* image;

    const uint32_t* texelat(const raster::v6si& a) const { return image + texel(a.lo[1], a.hi[1]); }

#if VEDA_X87
    // The DOS build draws its spans whole (drawshort, drawlong): the i386 has
    // six registers to spare, too few for the five stepped values, their
    // steps, the texture and the frame, and the compiler's spills and copies
    // cost more than the pixel itself.

    // 16.16 values (u, blue, green, red, v) at the next pixel and their steps.
    struct Steps {
        int32_t a[5], da[5];
    };

    // n > 0 pixels from s, which is stepped in place. Each table index is one
    // load of a value's bits 8 to 23 whose low byte is then replaced (bits 16
    // to 23, the row, become bits 8 to 15, the column goes below them), and
    // each table byte replaces its texel byte in place: the texel is turned
    // half way round for byte 2 and back. u's and v's steps stay in
    // registers, the others step in memory.
    void drawsteps(uint32_t* dst, int32_t n, Steps& s) const
    {
        __asm__ volatile(
            "1:\n\t"
            "movzwl 17+%[s], %%eax\n\t" // texel: row from v, column from u
            "movb 2+%[s], %%al\n\t"
            "movl (%[tex],%%eax,4), %%ecx\n\t"
            "rorl $16, %%ecx\n\t"
            "movzwl 13+%[s], %%eax\n\t" // byte 2 through red's row
            "movb %%cl, %%al\n\t"
            "movb %[table](%%eax), %%cl\n\t"
            "rorl $16, %%ecx\n\t"
            "movzwl 5+%[s], %%eax\n\t" // byte 0 through blue's
            "movb %%cl, %%al\n\t"
            "movb %[table](%%eax), %%cl\n\t"
            "movzwl 9+%[s], %%eax\n\t" // byte 1 through green's
            "movb %%ch, %%al\n\t"
            "movb %[table](%%eax), %%ch\n\t"
            "movl %%ecx, (%[dst])\n\t"
            "addl $4, %[dst]\n\t"
            "addl %[du], %[s]\n\t"
            "addl %[dv], 16+%[s]\n\t"
            "movl 24+%[s], %%eax\n\t"
            "addl %%eax, 4+%[s]\n\t"
            "movl 28+%[s], %%eax\n\t"
            "addl %%eax, 8+%[s]\n\t"
            "movl 32+%[s], %%eax\n\t"
            "addl %%eax, 12+%[s]\n\t"
            "decl %[n]\n\t"
            "jnz 1b"
            : [dst] "+r"(dst), [n] "+m"(n), [s] "+m"(s)
            : [tex] "r"(image), [table] "m"(LightTable), [du] "b"(s.da[0]), [dv] "d"(s.da[4])
            : "eax", "ecx", "cc", "memory");
    }

    // A short span of n pixels, under FloatPrecision: the start values and
    // steps as PerspectiveRule::shortsteps computes them. Each value is
    // stored as a float before its conversion, as nearest32 does: DOSBox
    // ignores the precision control and computes every x87 operation in
    // double. In the compiler's code the shuffling of x87 registers cost
    // more than the arithmetic.
    void drawshort(uint32_t* dst, int32_t n, const raster::RowStart<6>& row, const raster::v6sf& dadx) const
    {
        Steps s;
        const float* edge = &raster::lane(row.edge, 0);
        const float* step = &raster::lane(dadx, 0);
        const float px = row.px;
        __asm__(
            // q = edge0 + dadx0 * px, z0 = 1 / q
            "flds %[px]\n\t"              // px
            "flds (%[step])\n\t"          // dq px
            "fmul %%st(1), %%st\n\t"
            "fadds (%[edge])\n\t"         // q px
            "fld1\n\t"
            "fdiv %%st(1), %%st\n\t"      // z0 q px
            "cmpl $1, %[n]\n\t"
            "je 3f\n\t"
            // z1 = 1 / (q + c * dadx0), c = n
            "fildl %[n]\n\t"              // c z0 q px
            "flds (%[step])\n\t"
            "fmul %%st(1), %%st\n\t"
            "fadd %%st(3), %%st\n\t"      // q+c*dq c z0 q px
            "fld1\n\t"
            "fdiv %%st(1), %%st\n\t"      // z1 q+c*dq c z0 q px
            "fstp %%st(1)\n\t"            // z1 c z0 q px
            "fxch %%st(3)\n\t"
            "fstp %%st(0)\n\t"            // c z0 z1 px
            // lane k: start = edge + d * px, s = start * z0,
            // e = (start + c * d) * z1, a = nearest(s), da = nearest((e - s) / c)
            ".irp k, 1, 2, 3, 4, 5\n\t"
            "flds 4*\\k(%[step])\n\t"   // d c z0 z1 px
            "fld %%st(0)\n\t"
            "fmul %%st(5), %%st\n\t"
            "fadds 4*\\k(%[edge])\n\t"  // start d c z0 z1 px
            "fxch %%st(1)\n\t"
            "fmul %%st(2), %%st\n\t"
            "fadd %%st(1), %%st\n\t"
            "fmul %%st(4), %%st\n\t"      // e start c z0 z1 px
            "fxch %%st(1)\n\t"
            "fmul %%st(3), %%st\n\t"      // s e c z0 z1 px
            "fsts 4*\\k+16+%[s]\n\t"
            "flds 4*\\k+16+%[s]\n\t"
            "fistpl 4*\\k-4+%[s]\n\t"
            "fsubr %%st(1), %%st\n\t"     // e-s e c z0 z1 px
            "fdiv %%st(2), %%st\n\t"
            "fstps 4*\\k+16+%[s]\n\t"
            "flds 4*\\k+16+%[s]\n\t"
            "fistpl 4*\\k+16+%[s]\n\t"
            "fstp %%st(0)\n\t"            // c z0 z1 px
            ".endr\n\t"
            "fstp %%st(0)\n\t"
            "fstp %%st(0)\n\t"
            "fstp %%st(0)\n\t"
            "fstp %%st(0)\n\t"
            "jmp 4f\n"
            // one pixel takes no step: a only
            "3:\n\t"
            "fstp %%st(1)\n\t"            // z0 px
            ".irp k, 1, 2, 3, 4, 5\n\t"
            "flds 4*\\k(%[step])\n\t"
            "fmul %%st(2), %%st\n\t"
            "fadds 4*\\k(%[edge])\n\t"
            "fmul %%st(1), %%st\n\t"
            "fstps 4*\\k+16+%[s]\n\t"
            "flds 4*\\k+16+%[s]\n\t"
            "fistpl 4*\\k-4+%[s]\n\t"
            ".endr\n\t"
            "fstp %%st(0)\n\t"
            "fstp %%st(0)\n"
            "4:"
            : [s] "=m"(s)
            : [n] "m"(n), [px] "m"(px), [edge] "r"(edge), [step] "r"(step)
            : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
        drawsteps(dst, n, s);
    }

    // A span of runlength pixels or more, under FloatPrecision: whole runs,
    // then the rest, as PerspectiveRule::runs computes them. Each run starts
    // from the exact values at its start (e, the carried values x divided by
    // x's q); its steps are the change to the exact values at its end
    // shifted right by runshift (toward minus infinity).
    void drawlong(uint32_t* dst, int32_t n, const raster::RowStart<6>& row, const raster::v6sf& dadx,
                  int32_t runlength, int32_t runshift) const
    {
        float x[6], run[6], e[6];
        const float length = static_cast<float>(runlength);
        for (int k = 0; k < 6; ++k) {
            x[k] = raster::lane(row.edge, k) + raster::lane(dadx, k) * row.px;
            run[k] = length * raster::lane(dadx, k);
        }
        float z = 1.0f / x[0];
        for (int k = 1; k < 6; ++k) e[k] = x[k] * z;
        Steps s;
        for (; n >= runlength; n -= runlength, dst += runlength) {
            x[0] += run[0];
            z = 1.0f / x[0];
            for (int k = 1; k < 6; ++k) {
                const float start = e[k];
                x[k] += run[k];
                e[k] = x[k] * z;
                s.a[k - 1] = raster::nearest32(start);
                s.da[k - 1] = raster::nearest32(e[k] - start) >> runshift;
            }
            drawsteps(dst, runlength, s);
        }
        if (n == 0) return;
        // The rest: the step is the change to its end divided by its length.
        const float c = static_cast<float>(n);
        z = 1.0f / (x[0] + c * raster::lane(dadx, 0));
        for (int k = 1; k < 6; ++k) {
            s.a[k - 1] = raster::nearest32(e[k]);
            s.da[k - 1] = raster::nearest32(((x[k] + c * raster::lane(dadx, k)) * z - e[k]) / c);
        }
        drawsteps(dst, n, s);
    }
#else
    [[gnu::always_inline]] void draw(uint32_t* __restrict dst, int32_t n, const raster::v6si& a,
                                     const raster::v6si& da) const
    {
        if (n == 16)
            draw16(dst, a, da);
        else
            drawany(dst, n, a, da);
    }

    // One pixel per pass: blue, green, red and v step together in one
    // vector; their integer parts times 256 are the LightTable rows of texel
    // bytes 0, 1, 2 and the texture row.
    void drawany(uint32_t* __restrict dst, int32_t n, const raster::v6si& a, const raster::v6si& da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        uint32_t u = static_cast<uint32_t>(a.lo[1]) << 8; // the texel column in the top byte
        const uint32_t du = static_cast<uint32_t>(da.lo[1]) << 8;
        // Unsigned lanes: the 16.16 values wrap as the processor's adds do.
        v4su level = reinterpret_cast<v4su>(v4si{a.lo[2], a.lo[3], a.hi[0], a.hi[1]});
        const v4su step = reinterpret_cast<v4su>(v4si{da.lo[2], da.lo[3], da.hi[0], da.hi[1]});
        for (int32_t i = 0; i < n; ++i) {
            const v4si rows = reinterpret_cast<v4si>((level >> 8) & 0xFF00);
            const uint32_t t = tex[raster::low16<3>(rows) | (u >> 24)];
            const uint32_t b = table[raster::low16<0>(rows) | (t & 0xFF)];
            const uint32_t g = table[raster::low16<1>(rows) | ((t >> 8) & 0xFF)];
            const uint32_t r = table[raster::low16<2>(rows) | ((t >> 16) & 0xFF)];
            dst[i] = (t & 0xFF000000) | r << 16 | g << 8 | b; // the top byte stays the texel's
            level += step;
            u += du;
        }
    }

    // A run of 16: first the rows and texel indices of all its pixels, four
    // pixels per vector, then each pixel is one texture and three table reads.
    void draw16(uint32_t* __restrict dst, const raster::v6si& a, const raster::v6si& da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        // (q, u, blue, green), (red, v)
        const FourPixels low(a.lo, da.lo), high(v4si{a.hi[0], a.hi[1]}, v4si{da.hi[0], da.hi[1]});
        v4su u = low.lanes[1] << 8; // texel column in the top byte
        v4su blue = low.lanes[2], green = low.lanes[3], red = high.lanes[0], v = high.lanes[1];
        const v4su su = low.steps[1] << 8;
        alignas(16) uint32_t rows[4][16];
#pragma GCC unroll 4
        for (int32_t i = 0; i < 16; i += 4) {
            const v4su row[4] = {rowof(blue), rowof(green), rowof(red), rowof(v) | u >> 24};
            for (int k = 0; k < 4; ++k) std::memcpy(&rows[k][i], &row[k], sizeof row[k]);
            blue += low.steps[2];
            green += low.steps[3];
            red += high.steps[0];
            v += high.steps[1];
            u += su;
        }
        // Reading the rows back from memory is cheaper than taking them out
        // of the vector lanes, which is what the compiler would do instead.
        asm("" : "+m"(rows));
#pragma GCC unroll 16
        for (int32_t j = 0; j < 16; ++j) {
            const uint32_t t = tex[rows[3][j]];
            const uint32_t b = table[rows[0][j] | (t & 0xFF)];
            const uint32_t g = table[rows[1][j] | ((t >> 8) & 0xFF)];
            const uint32_t r = table[rows[2][j] | ((t >> 16) & 0xFF)];
            dst[j] = (t & 0xFF000000) | r << 16 | g << 8 | b; // the top byte stays the texel's
        }
    }
#endif
};

struct GlassPixels { // mode 10: one grey light row, then half texel plus half frame; lanes (q, u, v, green)
    const uint32_t* image;

    const uint32_t* texelat(const v4si& a) const { return image + texel(a[1], a[2]); }

    void draw(uint32_t* __restrict dst, int32_t n, const v4si& a, const v4si& da) const
    {
        const uint32_t* __restrict tex = image;
        const uint8_t* __restrict table = LightTable;
        uint32_t u = static_cast<uint32_t>(a[1]) << 8; // column in the top byte
        const uint32_t du = static_cast<uint32_t>(da[1]) << 8;
        uint32_t v = static_cast<uint32_t>(a[2]), g = static_cast<uint32_t>(a[3]);
        const uint32_t dv = static_cast<uint32_t>(da[2]), dg = static_cast<uint32_t>(da[3]);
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
    drawperspective<2>(frame, TexturePixels{image}, [](raster::v4sf (&corner)[3]) {
        const FaceSetupRecord& f = FaceSetup;
        for (int i = 0; i < 3; ++i) corner[i] = raster::v4sf{1.0f, f.u[i], f.v[i]};
    });
}

void face_lit(Image32 frame, Image32 image)
{
    drawperspective<5>(frame, LitPixels{image}, [](raster::v6sf (&corner)[3]) {
        const FaceSetupRecord& f = FaceSetup;
        for (int i = 0; i < 3; ++i) corner[i] = raster::v6sf{{1.0f, f.u[i], f.blue[i], f.green[i]}, {f.red[i], f.v[i]}};
    });
}

void face_glass(Image32 frame, Image32 image)
{
    drawperspective<3>(frame, GlassPixels{image}, [](raster::v4sf (&corner)[3]) {
        const FaceSetupRecord& f = FaceSetup;
        for (int i = 0; i < 3; ++i) corner[i] = raster::v4sf{1.0f, f.u[i], f.v[i], f.green[i]};
    });
}
