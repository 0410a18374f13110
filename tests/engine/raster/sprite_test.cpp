// Scaled additive sprites: mapping, clipping at every frame edge, saturation
// and the sizes that draw nothing.
#include "raster_fixture.h"

namespace {

using namespace rastertest;

// Texel (c, r) = r << 8 | c with a red byte of 0, so on a black frame the
// sum shows which texel each pixel received.
std::vector<uint32_t> addresstexture()
{
    std::vector<uint32_t> tex(65536);
    // The top byte 0x77 is there to be dropped: the expected sums below hold 0 in that place.
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t c = 0; c < 256; ++c) tex[r * 256 + c] = 0x77000000 | r << 8 | c;
    return tex;
}

class SpriteTest : public RasterTest {
protected:
    std::vector<uint32_t> tex = addresstexture();
};

TEST_F(SpriteTest, FullSizeSpriteMapsOneToOne)
{
    // Two frame widths show that rows are placed by the current width. The smaller frame also cuts
    // the image off after row 199.
    for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 480}}) {
        setsize(w, h, 0);
        drawsprite(tex.data(), frame.data(), 128.0f, 128.0f, 256.0f, 256.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Centre 128 and size 256 put the sprite's edges at 0 and 256, one texel per
                // pixel. Everything beyond must keep the black fill.
                const uint32_t want = x < 256 && y < 256 ? static_cast<uint32_t>(y << 8 | x) : 0;
                ASSERT_EQ(at(x, y), want) << x << "," << y << " in " << w << "x" << h;
            }
    }
}

struct ClipCase {
    const char* what;
    float cx, cy, size;
    int x0, x1, y0, y1;     // frame rectangle drawn, inclusive
    int colstart, rowstart; // texel of the rectangle's top left pixel
};

// googletest calls this to show the parameter by its name instead of as raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.what; }

class SpriteClip : public SpriteTest, public testing::WithParamInterface<ClipCase> {};

// 64-pixel sprites step 4 texels per pixel.
TEST_P(SpriteClip, DrawsTheVisiblePartWithTheImageStepped)
{
    const ClipCase c = GetParam();
    setsize(320, 200, 0);
    drawsprite(tex.data(), frame.data(), c.cx, c.cy, c.size, c.size);
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
            // The step of 4 is 256 texels over 64 pixels, counted from the first visible pixel.
            const uint32_t want =
                inside ? static_cast<uint32_t>((c.rowstart + 4 * (y - c.y0)) << 8 | (c.colstart + 4 * (x - c.x0))) : 0;
            ASSERT_EQ(at(x, y), want) << c.what << " at " << x << "," << y;
        }
}

// The start texel is the number of pixels cut off times 4. For the left edge, 10 - 32 = -22, so 22
// columns are lost and sampling starts at texel 88. In the corner case 52 columns and 62 rows are
// lost, giving 208 and 248.
INSTANTIATE_TEST_SUITE_P(Sprite, SpriteClip,
                         testing::Values(ClipCase{"inside", 100, 100, 64, 68, 131, 68, 131, 0, 0},
                                         ClipCase{"past the right edge", 300, 100, 64, 268, 319, 68, 131, 0, 0},
                                         ClipCase{"past the left edge", 10, 100, 64, 0, 41, 68, 131, 88, 0},
                                         ClipCase{"past the top edge", 100, 10, 64, 68, 131, 0, 41, 0, 88},
                                         ClipCase{"past the bottom edge", 100, 190, 64, 68, 131, 158, 199, 0, 0},
                                         ClipCase{"top left corner", -20, -30, 64, 0, 11, 0, 1, 208, 248}));

TEST_F(SpriteTest, HalfPixelOffsetStartsInsideTheFirstTexel)
{
    setsize(320, 200, 0);
    drawsprite(tex.data(), frame.data(), 128.5f, 128.5f, 256.0f, 256.0f);
    // The sprite begins at 0.5, so column 0 and row 0 are not covered. Had they been drawn with
    // wrapped coordinates, texel 255 would show here instead of 0.
    EXPECT_EQ(at(0, 1), 0u);
    EXPECT_EQ(at(1, 0), 0u);
    EXPECT_EQ(at(1, 1), 0u);   // u = v = 0.5 texel
    EXPECT_EQ(at(256, 1), 255u); // 256 columns: 255.5 rounds to even
    EXPECT_EQ(at(257, 1), 0u);
    // Offsets of 99.5 and 198.5 texels fall in column 99 and row 198.
    EXPECT_EQ(at(100, 199), static_cast<uint32_t>(198 << 8 | 99));
}

TEST_F(SpriteTest, SaturatesEachColourByteAndClearsTheTopByte)
{
    struct Case {
        uint32_t texel, before, after;
    };
    const Case cases[] = {
        {0x00808080, 0x00A0A0A0, 0x00FFFFFF}, // 128 + 160
        {0x00000000, 0x7F123456, 0x00123456}, // black keeps the colour
        {0x01FF0001, 0x00010203, 0x00FF0204}, // the texel's top byte is not colour
        {0x00FF7F80, 0x00FF8180, 0x00FFFFFF},
        {0x00102030, 0xFF010101, 0x00112131},
        {0x007F7F7F, 0x00808080, 0x00FFFFFF}, // 255 exactly, no carry into the next byte
        {0x00FF0000, 0x00010000, 0x00FF0000}, // a saturated red does not spill into the top byte
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> flat = constanttexture(c.texel);
        setsize(320, 200, c.before);
        // The sprite covers pixels 48 to 51 on both axes, so (49, 49) lies inside and (47, 47)
        // just outside. The flat texture makes the scale irrelevant.
        drawsprite(flat.data(), frame.data(), 50, 50, 4, 4);
        EXPECT_EQ(at(49, 49), c.after) << std::hex << c.texel << " + " << c.before;
        EXPECT_EQ(at(47, 47), c.before) << "outside the 4 x 4 sprite";
    }
}

TEST_F(SpriteTest, DegenerateAndOutsideSpritesDrawNothing)
{
    struct Case {
        const char* what;
        float cx, cy, w, h;
    };
    // The edge cases sit exactly on the limit: 352 - 32 = 320 is the first column past the frame
    // and 232 - 32 = 200 the first row. The 0.4 wide sprite spans 10.3 to 10.7, which holds no
    // pixel centre.
    const Case cases[] = {
        {"zero width", 100, 100, 0.0f, 50},
        {"negative zero height", 100, 100, 50, -0.0f},
        {"negative size", 100, 100, -64, -64},
        {"negative width", 100, 100, -64, 64},
        {"left edge at the width", 352, 100, 64, 64},
        {"top edge at the height", 100, 232, 64, 64},
        {"rounds to no column", 10.5f, 100, 0.4f, 50},
        {"wholly left", -100, 100, 64, 64},
        {"wholly above", 100, -100, 64, 64},
    };
    for (const Case& c : cases) {
        setsize(320, 200);
        drawsprite(tex.data(), frame.data(), c.cx, c.cy, c.w, c.h);
        // A drawn pixel has its top byte cleared and so cannot equal the fill, which means even a
        // black texel would be counted.
        EXPECT_EQ(countchanged(), 0) << c.what;
    }
}

TEST_F(SpriteTest, HugeSpriteCoversTheFrameWithoutRunningOutside)
{
    std::vector<uint32_t> flat = constanttexture(0x00010203);
    setsize(320, 200, 0);
    // The left edge lies near -5,000,000, far beyond what 16.16 holds in an int32. The texture is
    // flat because only coverage is checked.
    drawsprite(flat.data(), frame.data(), 160, 100, 1.0e7f, 1.0e7f);
    // Equality with the texel also shows that each pixel was added to once: a second pass would
    // give 0x00020406.
    for (uint32_t p : frame) ASSERT_EQ(p, 0x00010203u);
}

} // namespace
