// The converters on their own, against the Part's formulas, for pixel counts
// that exercise the two-pixels-per-step loops and their odd tails.
#include <vector>

#include "display/display.h"
#include "display_fixture.h"

namespace {

using display_test::DisplayTest;

struct Expected {
    uint32_t word;
    uint8_t grey;
    uint16_t rgb555, rgb565;
};

// Values given for presentation: white and 00123456h; the top byte is not colour.
constexpr Expected known[] = {
    {0x00FFFFFF, 191, 0x7FFF, 0xFFFF}, {0x00123456, 39, 0x08CA, 0x11AA}, {0xFF123456, 39, 0x08CA, 0x11AA},
    {0x00000000, 0, 0x0000, 0x0000},   {0x00070307, 4, 0x0000, 0x0000},  {0x00080408, 5, 0x0401, 0x0821},
    {0x00FF0000, 63, 0x7C00, 0xF800},  {0x0000FF00, 63, 0x03E0, 0x07E0}, {0x000000FF, 63, 0x001F, 0x001F},
};

class Convert : public DisplayTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        DisplayState.displaywidth = GetParam();
        DisplayState.displayheight = 1;
    }
    // N words cycling through the known values; a guard word after them.
    std::vector<uint32_t> source() const
    {
        std::vector<uint32_t> words;
        for (int i = 0; i < GetParam(); i++)
            words.push_back(known[size_t(i) % std::size(known)].word);
        return words;
    }
    static const Expected& expected(int i) { return known[size_t(i) % std::size(known)]; }
};

TEST_P(Convert, Grey)
{
    const int n = GetParam();
    std::vector<uint8_t> out(size_t(n) + 1, 0xEE);
    greyframe(source().data(), out.data());
    for (int i = 0; i < n; i++)
        EXPECT_EQ(out[size_t(i)], expected(i).grey) << "pixel " << i;
    EXPECT_EQ(out[size_t(n)], 0xEE) << "written past N pixels";
}

TEST_P(Convert, HighColour)
{
    const int n = GetParam();
    std::vector<uint16_t> out555(size_t(n) + 1, 0xEEEE), out565(size_t(n) + 1, 0xEEEE);
    rgb555frame(source().data(), out555.data());
    rgb565frame(source().data(), out565.data());
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(out555[size_t(i)], expected(i).rgb555) << "pixel " << i;
        EXPECT_EQ(out565[size_t(i)], expected(i).rgb565) << "pixel " << i;
    }
    EXPECT_EQ(out555[size_t(n)], 0xEEEE);
    EXPECT_EQ(out565[size_t(n)], 0xEEEE);
}

TEST_P(Convert, TrueColourBytesBlueGreenRed)
{
    const int n = GetParam();
    std::vector<uint8_t> out(size_t(3 * n) + 1, 0xEE);
    rgb888frame(source().data(), out.data());
    for (int i = 0; i < n; i++) {
        const uint32_t w = expected(i).word;
        EXPECT_EQ(out[size_t(3 * i)], uint8_t(w)) << "pixel " << i;
        EXPECT_EQ(out[size_t(3 * i + 1)], uint8_t(w >> 8)) << "pixel " << i;
        EXPECT_EQ(out[size_t(3 * i + 2)], uint8_t(w >> 16)) << "pixel " << i;
    }
    EXPECT_EQ(out[size_t(3 * n)], 0xEE) << "written past N pixels";
}

INSTANTIATE_TEST_SUITE_P(PixelCounts, Convert, testing::Values(1, 2, 3, 9, 10));

TEST_F(DisplayTest, DoublingFillsEachBlockAndOnlyTheDoubledArea)
{
    DisplayState.width = 3;
    DisplayState.height = 2;
    const uint32_t source[6] = {1, 2, 3, 4, 5, 6};
    std::vector<uint32_t> out(6 * 4 + 1, 0xEEEEEEEE);
    doublepixels(source, out.data());
    const std::vector<uint32_t> expected = {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3,
                                            4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6, 0xEEEEEEEE};
    EXPECT_EQ(out, expected);
}

} // namespace
