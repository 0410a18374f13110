// Crossfade: the Part's sample pixels, every amount against MulTable lookups,
// amounts out of range, in-place use and the pixel count as a hard limit.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "image/effects.h"
#include "image/tables.h"

namespace {

// Reference result for one pixel: each colour byte of first is looked up in MulTable's row amount,
// the same byte of second in row 255 - amount, and the two entries are added. The loop ends before
// bit 24, so the result's top byte is zero whatever the inputs hold there.
uint32_t tablefade(uint32_t first, uint32_t second, int amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t f = (first >> shift) & 255, s = (second >> shift) & 255;
        result |= static_cast<uint32_t>(MulTable[amount * 256 + f] + MulTable[(255 - amount) * 256 + s]) << shift;
    }
    return result;
}

class CrossfadeTest : public testing::Test {
protected:
    // tablefade reads MulTable directly, so the tables have to be built before a test body runs.
    void SetUp() override { buildtables(); }
};

TEST_F(CrossfadeTest, SamplePixels)
{
    struct Case {
        uint32_t first, second;
        int32_t amount;
        uint32_t expected;
    };
    // The last case by channel: red 64 x 255 / 256 = 63 plus 191 x 1 / 256 = 0 gives 3F, green 32
    // + 95 gives 7F, blue 0 + 190 gives BE. Each product is rounded down before the sum.
    const Case cases[] = {
        {0x00FFFFFF, 0x00000000, 128, 0x007F7F7F}, // white over black, half way
        {0x00123456, 0x00FFFFFF, 0, 0x00FEFEFE},   // amount 0: second x 255/256 only
        {0x00FFFFFF, 0x00ABCDEF, 255, 0x00FEFEFE}, // amount 255: first x 255/256 only
        {0xFFFFFFFF, 0xFF000000, 128, 0x007F7F7F}, // top bytes do not take part
        {0x00FFFFFF, 0x00FFFFFF, 100, 0x00FDFDFD}, // both parts round down
        {0x00FF8001, 0x000180FF, 64, 0x003F7FBE},
    };
    for (const Case& c : cases) {
        // The nonzero start makes an unwritten pixel or a kept top byte show up in the comparison.
        uint32_t out = 0xDEADBEEF;
        crossfade(&c.first, &c.second, &out, 1, c.amount);
        EXPECT_EQ(out, c.expected) << std::hex << c.first << " " << c.second << " amount " << std::dec << c.amount;
    }
}

// Every amount, every byte value in every channel, a count that is not a
// multiple of any vector width.
TEST_F(CrossfadeTest, MatchesMulTableForEveryAmountAndValue)
{
    constexpr int32_t n = 256 + 5;
    std::vector<uint32_t> first(n), second(n);
    for (int32_t k = 0; k < n; k++) {
        const uint32_t v = static_cast<uint32_t>(k) & 255;
        // 7 and 13 are odd, so multiplying by them modulo 256 still reaches every byte value
        // within 256 pixels. The 5A in the top byte must not reach the output.
        first[k] = (((v * 7) & 255) << 16) | ((255 - v) << 8) | v | 0x5A000000u;
        second[k] = (v << 16) | (((v * 13 + 5) & 255) << 8) | (255 - v);
    }
    std::vector<uint32_t> out(n);
    for (int amount = 0; amount < 256; amount++) {
        crossfade(first.data(), second.data(), out.data(), n, amount);
        for (int32_t k = 0; k < n; k++)
            ASSERT_EQ(out[k], tablefade(first[k], second[k], amount)) << "amount " << amount << " pixel " << k;
    }
}

TEST_F(CrossfadeTest, AmountsOutsideTheRangeTakeTheNearerEnd)
{
    const uint32_t first = 0x00C08040, second = 0x00306090;
    struct Case {
        int32_t amount, same_as;
    };
    // tablefade does not clamp, and an amount of -1 would give it a negative index, so the
    // expected value is computed with same_as instead.
    const Case cases[] = {{-1, 0}, {-2, 0}, {INT_MIN, 0}, {256, 255}, {1000, 255}, {INT_MAX, 255}};
    for (const Case& c : cases) {
        uint32_t out = 0;
        crossfade(&first, &second, &out, 1, c.amount);
        EXPECT_EQ(out, tablefade(first, second, c.same_as)) << "amount " << c.amount;
    }
}

TEST_F(CrossfadeTest, RunsInPlace)
{
    constexpr int32_t n = 77;
    std::vector<uint32_t> first(n), second(n), expected(n);
    for (int32_t k = 0; k < n; k++) {
        first[k] = 0x00010203u * static_cast<uint32_t>(k + 1);
        second[k] = 0x00FFFFFFu - 0x00030201u * static_cast<uint32_t>(k);
        // Worked out before the call, because the call overwrites first.
        expected[k] = tablefade(first[k], second[k], 90);
    }
    crossfade(first.data(), second.data(), first.data(), n, 90);
    EXPECT_EQ(first, expected);
}

TEST_F(CrossfadeTest, WritesExactlyNPixels)
{
    for (int32_t n : {0, 1, 7, 8, 9, 23}) {
        // The four pixels beyond n show a write past the count. At amount 10 white over white
        // gives 9 + 244 = 253, which is FD.
        const std::vector<uint32_t> source(n + 4, 0x00FFFFFF);
        std::vector<uint32_t> out(n + 4, 0xCCCCCCCC);
        crossfade(source.data(), source.data(), out.data(), n, 10);
        for (int32_t k = 0; k < n + 4; k++)
            EXPECT_EQ(out[k], k < n ? 0x00FDFDFDu : 0xCCCCCCCCu) << "n " << n << " pixel " << k;
    }
}

} // namespace
