// The pixel-format converters of presentation: N = displaywidth x displayheight
// 0x00RRGGBB words into grey indices, 15-bit, 16-bit or packed 24-bit pixels.
// One pass each, no branch on the format inside the loop.
#include <bit>
#include <cstring>

#include "display/display.h"

static_assert(std::endian::native == std::endian::little, "video memory words are little-endian");

namespace {

size_t pixelcount()
{
    if (DisplayState.displaywidth <= 0 || DisplayState.displayheight <= 0)
        return 0;
    return size_t(DisplayState.displaywidth) * size_t(DisplayState.displayheight);
}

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

} // namespace

void greyframe(const uint32_t* source, uint8_t* destination) { convertblocks(source, destination, grey); }

void rgb555frame(const uint32_t* source, uint16_t* destination)
{
    convertblocks(source, destination, [](uint32_t p) {
        return uint16_t((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F));
    });
}

void rgb565frame(const uint32_t* source, uint16_t* destination)
{
    convertblocks(source, destination, [](uint32_t p) {
        return uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F));
    });
}

void rgb888frame(const uint32_t* source, uint8_t* destination)
{
    const size_t n = pixelcount();
    size_t i = 0;
    // Two pixels make six bytes: B0 G0 R0 B1 as one word, G1 R1 as a half word.
    for (; i + 2 <= n; i += 2) {
        const uint32_t a = source[i];
        const uint32_t b = source[i + 1];
        const uint32_t low = (a & 0x00FFFFFF) | b << 24;
        const uint16_t high = uint16_t(b >> 8);
        std::memcpy(destination + 3 * i, &low, 4);
        std::memcpy(destination + 3 * i + 4, &high, 2);
    }
    if (i < n) {
        const uint32_t a = source[i];
        destination[3 * i] = uint8_t(a);
        destination[3 * i + 1] = uint8_t(a >> 8);
        destination[3 * i + 2] = uint8_t(a >> 16);
    }
}
