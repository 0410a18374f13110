// Keyed overlay: transparency on any zero colour byte, the frame's top byte,
// and shifts that move the picture partly or wholly off the frame.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "image/effects.h"

namespace {

constexpr int W = overlaywidth, H = overlayheight;

// A frame of 320 x 240 (like the largest render size) with a marked top byte.
std::vector<uint32_t> framepattern()
{
    std::vector<uint32_t> frame(W * 240);
    for (size_t k = 0; k < frame.size(); k++)
        frame[k] = 0xA5000000u | static_cast<uint32_t>(k * 2654435761u >> 8);
    return frame;
}

// A picture with transparent pixels of each kind spread over it.
std::vector<uint32_t> picturepattern()
{
    const uint32_t keys[] = {0x00000000, 0x00FF00FF, 0x0000FFFF, 0x00FFFF00, 0x7F000000};
    std::vector<uint32_t> picture(W * H);
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++)
            picture[r * W + c] = (r + c) % 3 == 0 ? keys[(r * 7 + c) % 5] : 0x5A010101u + static_cast<uint32_t>(r << 16 | c);
    return picture;
}

bool transparent(uint32_t p) { return (p & 0xFF) == 0 || (p & 0xFF00) == 0 || (p & 0xFF0000) == 0; }

TEST(OverlayTest, SamplePixelsAtShiftZero)
{
    struct Case {
        uint32_t picture, frame, expected;
    };
    const Case cases[] = {
        {0x00FF00FF, 0x11223344, 0x11223344}, // green 0: transparent
        {0x00010101, 0x11223344, 0x11010101}, // copied, the frame keeps its top byte
        {0xFF808080, 0x00000000, 0x00808080}, // the picture's top byte is not copied
        {0x00000000, 0x11223344, 0x11223344},
    };
    for (const Case& c : cases) {
        for (int column : {0, 1, 319}) {
            std::vector<uint32_t> picture(W * H, 0), frame(W * H, 0);
            picture[57 * W + column] = c.picture;
            frame[57 * W + column] = c.frame;
            overlay(picture.data(), frame.data(), 0);
            EXPECT_EQ(frame[57 * W + column], c.expected) << std::hex << c.picture << " at column " << std::dec << column;
        }
    }
}

// Frame column k shows picture column k + shift where that lies in 0 to 319
// and the pixel is keyed; everything else, rows 200 and below included, stays.
TEST(OverlayTest, ShiftsMoveThePictureAndLeaveUncoveredColumns)
{
    const std::vector<uint32_t> picture = picturepattern();
    const int shifts[] = {0, 1, -1, 128, -128, 319, -319, 320, -320, 5000, INT_MAX, INT_MIN};
    for (int shift : shifts) {
        const std::vector<uint32_t> before = framepattern();
        std::vector<uint32_t> frame = before;
        overlay(picture.data(), frame.data(), shift);
        for (int r = 0; r < 240; r++) {
            for (int k = 0; k < W; k++) {
                const long long s = static_cast<long long>(k) + shift;
                uint32_t expected = before[r * W + k];
                if (r < H && s >= 0 && s < W && !transparent(picture[r * W + s]))
                    expected = (expected & 0xFF000000u) | (picture[r * W + s] & 0x00FFFFFFu);
                ASSERT_EQ(frame[r * W + k], expected) << "shift " << shift << " row " << r << " column " << k;
            }
        }
    }
}

TEST(OverlayTest, ShiftOf128LeavesColumns192To319)
{
    const std::vector<uint32_t> picture(W * H, 0x00FFFFFF);
    std::vector<uint32_t> frame(W * H, 0x00000000);
    overlay(picture.data(), frame.data(), 128);
    for (int r = 0; r < H; r++) {
        for (int k = 0; k < W; k++)
            ASSERT_EQ(frame[r * W + k], k < 192 ? 0x00FFFFFFu : 0u) << "row " << r << " column " << k;
    }
}

} // namespace
