// Bilinear scaling: the Part's fixed values, the weights of the last row, a
// plain per-channel reference over many size pairs, and the output bounds.
#include <gtest/gtest.h>

#include <vector>

#include "image/effects.h"

namespace {

// The resampling written out channel by channel, with the neighbour clamp as
// its own step.
std::vector<uint32_t> referencescale(const std::vector<uint32_t>& source, int sw, int sh, int dw, int dh)
{
    const long long stepx = sw * 256LL / dw, stepy = sh * 256LL / dh;
    const long long last = static_cast<long long>(source.size()) - 1;
    auto pixel = [&](long long index) { return source[index > last ? last : index]; };
    std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
    for (int y = 0; y < dh; y++) {
        for (int x = 0; x < dw; x++) {
            const long long fx = x * stepx, fy = y * stepy;
            const long long base = (fy >> 8) * sw + (fx >> 8);
            const long long wx = fx & 255, wy = fy & 255;
            const uint32_t p[4] = {pixel(base), pixel(base + 1), pixel(base + sw), pixel(base + sw + 1)};
            uint32_t result = 0;
            for (int channel = 2; channel >= 0; channel--) {
                long long c[4];
                for (int i = 0; i < 4; i++)
                    c[i] = (p[i] >> (8 * channel)) & 255;
                const long long top = c[0] * (255 - wx) + c[1] * wx;
                const long long bottom = c[2] * (255 - wx) + c[3] * wx;
                result = (result << 8) | static_cast<uint32_t>(((top * (255 - wy) + bottom * wy) >> 16) & 255);
            }
            out[static_cast<size_t>(y) * dw + x] = result;
        }
    }
    return out;
}

std::vector<uint32_t> noise(size_t pixels, uint32_t seed)
{
    std::vector<uint32_t> p(pixels);
    for (uint32_t& v : p) {
        seed = seed * 1103515245u + 12345u;
        v = seed;
    }
    return p;
}

TEST(ScaleImageTest, OneToOneScalesWhiteToFDh)
{
    const std::vector<uint32_t> white(320 * 200, 0x00FFFFFF);
    std::vector<uint32_t> out(320 * 200);
    scaleimage(white.data(), out.data(), 320, 200, 320, 200);
    for (size_t k = 0; k < out.size(); k++)
        ASSERT_EQ(out[k], 0x00FDFDFDu) << "pixel " << k;
}

// 200 to 240 rows: stepy = 200 x 256 / 240 = 213, so row 239 lies at
// 239 x 213 = 50907 = 198 x 256 + 219 and weighs source row 199 by 219.
TEST(ScaleImageTest, LastRowOf200To240WeighsRow199By219)
{
    struct Case {
        uint32_t row198, row199, expected;
    };
    const Case cases[] = {
        {0x00000000, 0x00FFFFFF, 0x00D9D9D9}, // 65025 x 219 >> 16 = 217
        {0x00FFFFFF, 0x00000000, 0x00232323}, // 65025 x 36 >> 16 = 35
        {0x00FF0000, 0x000000FF, 0x002300D9},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> source(320 * 200, 0x00808080);
        for (int x = 0; x < 320; x++) {
            source[198 * 320 + x] = c.row198;
            source[199 * 320 + x] = c.row199;
        }
        std::vector<uint32_t> out(320 * 240);
        scaleimage(source.data(), out.data(), 320, 200, 320, 240);
        for (int x = 0; x < 320; x++)
            ASSERT_EQ(out[239 * 320 + x], c.expected) << std::hex << c.row198 << " " << c.row199 << " column " << x;
    }
}

// The right neighbour of a row's last pixel is the next row's first; past the
// source's last pixel the last pixel stands in.
TEST(ScaleImageTest, NeighboursRunOnAndClampAtTheEnd)
{
    const std::vector<uint32_t> source = {0x000000FF, 0x00000000, 0x0000FF00, 0x00FF0000};
    std::vector<uint32_t> out(16);
    scaleimage(source.data(), out.data(), 2, 2, 4, 4);
    // Column 3 of row 0 mixes pixel 1 with pixel 2 (the next row) half and half.
    EXPECT_EQ(out[3], ((255 * 128 * 255) >> 16) << 8);
    // Row 3 column 3: all four neighbours are pixel 3 or lie past it.
    EXPECT_EQ(out[15], 0x00FD0000u);
}

TEST(ScaleImageTest, MatchesReferenceForManySizes)
{
    struct Case {
        int sw, sh, dw, dh;
    };
    const Case cases[] = {
        {320, 200, 320, 240}, {320, 200, 160, 100}, {320, 200, 640, 480}, {256, 256, 320, 200},
        {7, 5, 13, 11},       {13, 11, 7, 5},       {1, 1, 5, 3},         {1, 9, 4, 4},
        {9, 1, 4, 4},         {3, 3, 1, 1},         {300, 2, 2, 300},
    };
    for (const Case& c : cases) {
        // Source and destination sized exactly, so a sanitizer build sees any stray access.
        const std::vector<uint32_t> source = noise(static_cast<size_t>(c.sw) * c.sh, c.sw * 31 + c.dh);
        std::vector<uint32_t> out(static_cast<size_t>(c.dw) * c.dh, 0xCCCCCCCC);
        scaleimage(source.data(), out.data(), c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ(out, referencescale(source, c.sw, c.sh, c.dw, c.dh))
            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST(ScaleImageTest, EmptySizesWriteNothing)
{
    struct Case {
        int sw, sh, dw, dh;
    };
    const Case cases[] = {{0, 200, 320, 200}, {320, 0, 320, 200}, {320, 200, 0, 200}, {320, 200, 320, 0}, {-1, 200, 320, 200}};
    const std::vector<uint32_t> source(320 * 200, 0x00FFFFFF);
    for (const Case& c : cases) {
        std::vector<uint32_t> out(320 * 200, 0xCCCCCCCC);
        scaleimage(source.data(), out.data(), c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ(out, std::vector<uint32_t>(320 * 200, 0xCCCCCCCC)) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

} // namespace
