// The pixel-format converters of presentation: N = displaywidth x displayheight
// 0x00RRGGBB words into grey indices, 15-bit, 16-bit or packed 24-bit pixels.
// One pass each, no branch on the format inside the loop.
#include <bit>
#include <cstring>

#include "core/vectorpaths.h"
#include "display/display.h"

static_assert(std::endian::native == std::endian::little, "video memory words are little-endian");

namespace {

size_t pixelcount()
{
    if (DisplayState.displaywidth <= 0 || DisplayState.displayheight <= 0)
        return 0;
    return size_t(DisplayState.displaywidth) * size_t(DisplayState.displayheight);
}

#if VEDA_SSE2
// (B + G + R) >> 2: 0 to 191, an index into the grey ramp.
inline uint8_t grey(uint32_t p) { return uint8_t(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) >> 2); }

// The grey and high-colour converters work in blocks of `block` pixels
// copied through local arrays: the compiler then knows source and video
// memory do not overlap and turns each block into a few vector steps.
constexpr size_t block = 16;

template <class Out, class Convert>
void convertblocks(const uint32_t* source, Out* destination, Convert convert)
{
    const size_t n = pixelcount();
    size_t i = 0;
    for (; i + block <= n; i += block) {
        uint32_t in[block];
        Out out[block];
        std::memcpy(in, source + i, sizeof in);
        for (size_t j = 0; j < block; j++)
            out[j] = convert(in[j]);
        std::memcpy(destination + i, out, sizeof out);
    }
    for (; i < n; i++)
        destination[i] = convert(source[i]);
}
#else
// Without a vector unit (the DOS build) the converters run four pixels a
// step, and what the i386 does in fewer instructions: grey adds the colour
// bytes as loaded, and the high-colour pixels come two to a 32-bit store.

// (B + G + R) >> 2 of the pixel whose bytes are at p.
inline uint8_t greyofbytes(const uint8_t* p) { return uint8_t((p[0] + p[1] + p[2]) >> 2); }

// A 15- or 16-bit pixel in bits 16 to 31: the top 5 bits of blue at bit 16,
// green's top bits (greenmask) at bit 21, red's top 5 at 16 + redbit. One
// multiply moves blue up by 13 and red by redbit - 3 (the other copies it
// makes land below bit 16 or past bit 31), green is shifted on its own.
template <uint32_t greenmask, int greenshift, int redbit>
inline uint32_t highcolourhigh(uint32_t p)
{
    return (p & 0x00F800F8u) * (1u << 13 | 1u << (redbit - 3)) + ((p & greenmask) << greenshift);
}

template <uint32_t greenmask, int greenshift, int redbit>
void highcolourframe(const uint32_t* source, uint16_t* destination)
{
    const size_t n = pixelcount();
    const auto convertpair = [&](size_t i) {
        const uint32_t pair = highcolourhigh<greenmask, greenshift, redbit>(source[i]) >> 16 |
                              (highcolourhigh<greenmask, greenshift, redbit>(source[i + 1]) & 0xFFFF0000u);
        std::memcpy(destination + i, &pair, 4);
    };
    const size_t steps = n & ~size_t(3);
    size_t i = 0;
    for (; i < steps; i += 4) {
        convertpair(i);
        convertpair(i + 2);
    }
    for (; i < n; i++)
        destination[i] = uint16_t(highcolourhigh<greenmask, greenshift, redbit>(source[i]) >> 16);
}
#endif

} // namespace

void greyframe(const uint32_t* source, uint8_t* destination)
{
#if VEDA_SSE2
    convertblocks(source, destination, grey);
#else
    const size_t n = pixelcount();
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    const size_t steps = n & ~size_t(3);
    size_t i = 0;
    for (; i < steps; i += 4) {
        destination[i] = greyofbytes(bytes + 4 * i);
        destination[i + 1] = greyofbytes(bytes + 4 * i + 4);
        destination[i + 2] = greyofbytes(bytes + 4 * i + 8);
        destination[i + 3] = greyofbytes(bytes + 4 * i + 12);
    }
    for (; i < n; i++)
        destination[i] = greyofbytes(bytes + 4 * i);
#endif
}

void rgb555frame(const uint32_t* source, uint16_t* destination)
{
#if VEDA_SSE2
    convertblocks(source, destination, [](uint32_t p) {
        return uint16_t((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F));
    });
#else
    highcolourframe<0xF800, 10, 10>(source, destination);
#endif
}

void rgb565frame(const uint32_t* source, uint16_t* destination)
{
#if VEDA_SSE2
    convertblocks(source, destination, [](uint32_t p) {
        return uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F));
    });
#else
    highcolourframe<0xFC00, 11, 11>(source, destination);
#endif
}

void rgb888frame(const uint32_t* source, uint8_t* destination)
{
    const size_t n = pixelcount();
    const size_t steps = n & ~size_t(3);
    size_t i = 0;
    // Four pixels make three words: B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3.
    for (; i < steps; i += 4) {
        const uint32_t p0 = source[i], p1 = source[i + 1], p2 = source[i + 2], p3 = source[i + 3];
        const uint32_t w0 = (p0 & 0x00FFFFFF) | p1 << 24, w1 = (p1 >> 8 & 0xFFFF) | p2 << 16,
                       w2 = (p2 >> 16 & 0xFF) | p3 << 8;
        std::memcpy(destination + 3 * i, &w0, 4);
        std::memcpy(destination + 3 * i + 4, &w1, 4);
        std::memcpy(destination + 3 * i + 8, &w2, 4);
    }
    for (; i < n; i++) {
        const uint32_t a = source[i];
        destination[3 * i] = uint8_t(a);
        destination[3 * i + 1] = uint8_t(a >> 8);
        destination[3 * i + 2] = uint8_t(a >> 16);
    }
}
