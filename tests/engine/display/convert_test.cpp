// The converters on their own, against the Part's formulas, for pixel counts
// that exercise the loops' steps of several pixels and their odd tails.
#include <utility>
#include <vector>

#include "display/display.h"
#include "display_fixture.h"

namespace {

using display_test::DisplayTest;

// Runs the frame converters and the pixel doubler on small buffers and compares each output
// element with a value from a table or a formula. The converters take their pixel count from
// displaywidth and displayheight in DisplayState, the doubler its source size from width and
// height, so each test sets those fields before the call. Every output buffer is one element
// longer than needed and prefilled with EE bytes; the last element must keep them, which catches a
// loop that writes past its end.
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

// The parameter is the pixel count: a display of one row makes width times height equal to it.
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
    // Wraps as source() does, so the two stay in step: the table has 9 entries, and pixel 9 of a
    // 10-pixel run is white again.
    static const Expected& expected(int i) { return known[size_t(i) % std::size(known)]; }
};

TEST_P(Convert, Grey)
{
    const int n = GetParam();
    std::vector<uint8_t> out(size_t(n) + 1, 0xEE);
    // The temporary vector lives until the end of the full expression, so its data outlasts the
    // call.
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
    // A converter that stored four bytes for the last pixel would put the word's top byte, 00 or
    // FF in the table, over the guard.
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

// Every value of each colour byte (the others and the top byte varied), for
// every pixel count up to two steps of the loops and two long ones.
TEST_F(DisplayTest, ConvertersGiveTheFormulasForEveryByteValueAndCount)
{
    std::vector<uint32_t> words;
    for (uint32_t v = 0; v < 256; v++) {
        // The odd factors make each derived byte run through all 256 values too. For v = 1, other
        // is 180, third is 259 & 255 = 3 and top is 25h, so the first word is 2503B401h; the next
        // two words move v to green and then to red.
        const uint32_t other = (v * 167 + 13) & 255, third = (v * 59 + 200) & 255, top = (v * 37) << 24;
        words.push_back(top | third << 16 | other << 8 | v);
        words.push_back(top | other << 16 | v << 8 | third);
        words.push_back(top | v << 16 | third << 8 | other);
    }
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 33, int(words.size()) - 1, int(words.size())}) {
        SCOPED_TRACE(n);
        DisplayState.displaywidth = n;
        DisplayState.displayheight = 1;
        std::vector<uint8_t> grey(size_t(n) + 1, 0xEE), bytes(size_t(3 * n) + 1, 0xEE);
        std::vector<uint16_t> out555(size_t(n) + 1, 0xEEEE), out565(size_t(n) + 1, 0xEEEE);
        greyframe(words.data(), grey.data());
        rgb555frame(words.data(), out555.data());
        rgb565frame(words.data(), out565.data());
        rgb888frame(words.data(), bytes.data());
        for (int i = 0; i < n; i++) {
            const uint32_t w = words[size_t(i)], b = w & 255, g = w >> 8 & 255, r = w >> 16 & 255;
            // The sum is taken in 32 bits, so it cannot wrap: at most 765 >> 2 = 191, which fits
            // the byte.
            ASSERT_EQ(grey[size_t(i)], (b + g + r) >> 2) << "pixel " << i;
            ASSERT_EQ(out555[size_t(i)], (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) << "pixel " << i;
            ASSERT_EQ(out565[size_t(i)], (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) << "pixel " << i;
            ASSERT_EQ(bytes[size_t(3 * i)], b) << "pixel " << i;
            ASSERT_EQ(bytes[size_t(3 * i + 1)], g) << "pixel " << i;
            ASSERT_EQ(bytes[size_t(3 * i + 2)], r) << "pixel " << i;
        }
        EXPECT_EQ(grey[size_t(n)], 0xEE);
        EXPECT_EQ(out555[size_t(n)], 0xEEEE);
        EXPECT_EQ(out565[size_t(n)], 0xEEEE);
        EXPECT_EQ(bytes[size_t(3 * n)], 0xEE);
    }
}

TEST_F(DisplayTest, DoublingFillsEachBlockAndOnlyTheDoubledArea)
{
    DisplayState.width = 3;
    DisplayState.height = 2;
    const uint32_t source[6] = {1, 2, 3, 4, 5, 6};
    // 3 x 2 pixels become 6 x 4 = 24 words, plus the guard.
    std::vector<uint32_t> out(6 * 4 + 1, 0xEEEEEEEE);
    doublepixels(source, out.data());
    const std::vector<uint32_t> expected = {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3,
                                            4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6, 0xEEEEEEEE};
    EXPECT_EQ(out, expected);
}

// Widths of both parities: pixel (x, y) fills the block at (2x, 2y).
TEST_F(DisplayTest, DoublingPlacesEveryPixelForEvenAndOddWidths)
{
    for (auto [width, height] : {std::pair{1, 1}, {2, 1}, {4, 3}, {5, 2}, {320, 2}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        DisplayState.width = width;
        DisplayState.height = height;
        std::vector<uint32_t> source(size_t(width * height));
        // The low 24 bits hold the index, so no two pixels are equal and a misplaced one shows;
        // the varied top byte must be copied as well.
        for (size_t k = 0; k < source.size(); k++)
            source[k] = 0x01000000u * uint32_t(k % 251) + uint32_t(k);
        std::vector<uint32_t> out(source.size() * 4 + 1, 0xEEEEEEEE);
        doublepixels(source.data(), out.data());
        // The integer divisions pair up rows and columns. At 5 x 2, output (7, 3) is word 3 * 10 +
        // 7 = 37 and must equal source word 1 * 5 + 3 = 8.
        for (int y = 0; y < 2 * height; y++)
            for (int x = 0; x < 2 * width; x++)
                ASSERT_EQ(out[size_t(y * 2 * width + x)], source[size_t(y / 2 * width + x / 2)]) << x << "," << y;
        EXPECT_EQ(out.back(), 0xEEEEEEEEu);
    }
}

} // namespace
