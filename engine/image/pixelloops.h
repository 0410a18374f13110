// The bodies of the 2D effects' pixel loops, included by one source file per
// instruction set (pixelkernels.cpp, pixelkernels_avx2.cpp): the anonymous
// namespace keeps every copy in the file compiled for its instruction set.
#pragma once

#include <cstdint>

#include "image/vectorloop.h"

namespace {

// (colour byte x weight) >> 8 for the three colour bytes of p, packed in place:
// blue and red share one 32-bit multiply (each product is below 65536 and
// stays in its own half), green takes another.
inline uint32_t scalecolour(uint32_t p, uint32_t weight)
{
    const uint32_t blue_red = (((p & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t green = (((p & 0x0000FF00u) * weight) >> 8) & 0x0000FF00u;
    return blue_red | green;
}

inline void crossfadeloop(const uint32_t* first, const uint32_t* second, uint32_t* destination, int32_t n,
                          uint32_t a, uint32_t b)
{
#if VEDA_X87
    // The DOS build: the compiler's code for the products reloads the three
    // pointers and the weights every pixel (34 instructions). Here the six
    // products come from tables of v x a >> 8 and v x b >> 8 on the stack
    // (ebp), indexed by the colour bytes as loaded: red's as words already
    // in place, green's and blue's as bytes added straight into the pixel's
    // bytes. 14 instructions a pixel, two pixels a step (an odd one first),
    // with the pointers past the end and one negative index stepping them.
    // In DOSBox (cycles=max) this took about a fifth less time than the
    // products' best i386 code (20 instructions, but 5 memory accesses
    // against 13).
    if (n <= 0)
        return;
    struct {
        uint8_t first[256], second[256];        // offsets 0 and 256
        uint32_t redfirst[256], redsecond[256]; // 512 and 1536: the products << 16
    } products;
    for (uint32_t v = 0; v < 256; v++) {
        products.first[v] = static_cast<uint8_t>(v * a >> 8);
        products.second[v] = static_cast<uint8_t>(v * b >> 8);
        products.redfirst[v] = (v * a >> 8) << 16;
        products.redsecond[v] = (v * b >> 8) << 16;
    }
    const void* const tables = &products;
    int32_t index = -n;
#define VEDA_CROSSFADEPIXEL(at)                                                                                 \
    "movzbl 2+" at "(%[first],%[index],4), %%eax\n\t"                                                           \
    "movzbl 2+" at "(%[second],%[index],4), %%edx\n\t"                                                          \
    "movl 512(%%ebp,%%eax,4), %%eax\n\t"                                                                        \
    "addl 1536(%%ebp,%%edx,4), %%eax\n\t"                                                                       \
    "movzbl 1+" at "(%[first],%[index],4), %%edx\n\t"                                                           \
    "movb (%%ebp,%%edx), %%ah\n\t"                                                                              \
    "movzbl 1+" at "(%[second],%[index],4), %%edx\n\t"                                                          \
    "addb 256(%%ebp,%%edx), %%ah\n\t"                                                                           \
    "movzbl " at "(%[first],%[index],4), %%edx\n\t"                                                             \
    "movb (%%ebp,%%edx), %%al\n\t"                                                                              \
    "movzbl " at "(%[second],%[index],4), %%edx\n\t"                                                            \
    "addb 256(%%ebp,%%edx), %%al\n\t"                                                                           \
    "movl %%eax, " at "(%[destination],%[index],4)\n\t"
    __asm__ volatile("movl %[tables], %%ebp\n\t"
                     "testb $1, %b[index]\n\t"
                     "jz 1f\n\t"
                     VEDA_CROSSFADEPIXEL("0")
                     "incl %[index]\n\t"
                     "jz 2f\n\t"
                     "1:\n\t"
                     VEDA_CROSSFADEPIXEL("0")
                     VEDA_CROSSFADEPIXEL("4")
                     "addl $2, %[index]\n\t"
                     "jnz 1b\n\t"
                     "2:"
                     : [index] "+c"(index)
                     : [first] "S"(first + n), [second] "b"(second + n), [destination] "D"(destination + n),
                       [tables] "m"(tables)
                     : "eax", "edx", "ebp", "cc", "memory");
#undef VEDA_CROSSFADEPIXEL
#else
    // Each colour sum is at most 254, so bytes never carry into each other.
    vectorloop(n, [&](int32_t k) { destination[k] = scalecolour(first[k], a) + scalecolour(second[k], b); });
#endif
}

// A picture pixel with all three colour bytes nonzero replaces the frame
// pixel's colour; any other leaves the frame pixel as it is.
inline bool opaque(uint32_t p) { return (p & 0x0000FFu) != 0 && (p & 0x00FF00u) != 0 && (p & 0xFF0000u) != 0; }

inline void overlayloop(const uint32_t* in, uint32_t* out, int32_t n)
{
#if VEDA_X87
    // The DOS build: the pictures' transparent pixels are runs of zero words
    // (two thirds of the frame overlay, nine tenths of the doctor), which one
    // string instruction skips at one step a pixel (in edi); from the first
    // nonzero one another loads pixel after pixel (in esi) until one is
    // transparent. A pixel is tested byte by byte and, when opaque, written
    // as its three colour bytes: the frame's top byte is neither read nor
    // changed.
    if (n <= 0)
        return;
    const uint32_t offset = reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(in);
    const uint32_t* nonzero;
    __asm__ volatile("1:\n\t" // skip zero pixels
                     "xorl %%eax, %%eax\n\t"
                     "repe scasl\n\t"
                     "je 4f\n\t" // the rest were zero
                     "leal -4(%[in]), %[nonzero]\n\t"
                     "incl %[n]\n\t"
                     "2:\n\t" // nonzero pixels
                     "lodsl\n\t"
                     "testb %%al, %%al\n\t"
                     "jz 3f\n\t"
                     "testb %%ah, %%ah\n\t"
                     "jz 3f\n\t"
                     "testl $0x00FF0000, %%eax\n\t"
                     "jz 3f\n\t"
                     "movw %%ax, -4(%[nonzero],%[offset])\n\t"
                     "shrl $16, %%eax\n\t"
                     "movb %%al, -2(%[nonzero],%[offset])\n\t"
                     "decl %[n]\n\t"
                     "jnz 2b\n\t"
                     "jmp 4f\n\t"
                     "3:\n\t" // a transparent pixel: back to skipping after it
                     "movl %[nonzero], %[in]\n\t"
                     "decl %[n]\n\t"
                     "jnz 1b\n\t"
                     "4:"
                     : [in] "+D"(in), [n] "+c"(n), [nonzero] "=&S"(nonzero)
                     : [offset] "d"(offset)
                     : "eax", "cc", "memory");
#else
    // Vector lanes write every pixel, the kept ones unchanged.
    vectorloop(n, [&](int32_t k) { out[k] = opaque(in[k]) ? (out[k] & 0xFF000000u) | (in[k] & 0x00FFFFFFu) : out[k]; });
#endif
}

inline void mixloop(const uint32_t* topbluered, const uint32_t* topgreen, const uint32_t* bottombluered,
                    const uint32_t* bottomgreen, uint32_t wy, int32_t count, uint32_t* out)
{
    const uint32_t wt = 255 - wy;
    vectorloop(count, [&](int32_t i) {
        const uint32_t blue = ((topbluered[i] & 0xFFFF) * wt + (bottombluered[i] & 0xFFFF) * wy) >> 16;
        const uint32_t red = ((topbluered[i] >> 16) * wt + (bottombluered[i] >> 16) * wy) >> 16;
        const uint32_t green = (topgreen[i] * wt + bottomgreen[i] * wy) >> 16;
        out[i] = red << 16 | green << 8 | blue;
    });
}

} // namespace

// The entry points of one build (pixelkernels.h), named with `suffix`.
#define DEFINEPIXELKERNELS(suffix)                                                                            \
    void crossfadepixels##suffix(const uint32_t* first, const uint32_t* second, uint32_t* destination,          \
                                 int32_t n, uint32_t a, uint32_t b)                                             \
    {                                                                                                           \
        crossfadeloop(first, second, destination, n, a, b);                                                     \
    }                                                                                                           \
    void overlaypixels##suffix(const uint32_t* in, uint32_t* out, int32_t n) { overlayloop(in, out, n); }       \
    void mixpixels##suffix(const uint32_t* topbluered, const uint32_t* topgreen, const uint32_t* bottombluered, \
                           const uint32_t* bottomgreen, uint32_t wy, int32_t count, uint32_t* out)               \
    {                                                                                                           \
        mixloop(topbluered, topgreen, bottombluered, bottomgreen, wy, count, out);                              \
    }
