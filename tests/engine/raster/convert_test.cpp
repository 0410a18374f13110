// The rasterizer's own ceiling conversion against the plain definition:
// round up, then convert, INT32_MIN where the result is no int32.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "raster/convert.h"

namespace {

int32_t plainceil(float f) { return raster::truncate32(std::ceil(f)); }

float frombits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(Ceil32, EdgeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 8388607.5 is the largest float with a fraction, and 2147483520 the last one below 2^31.
    const float cases[] = {0.0f,          -0.0f,         0.25f,        -0.25f,       1.0f,         -1.0f,
                           2.5f,          -2.5f,         8388607.5f,   -8388607.5f,  8388608.0f,   16777217.0f,
                           2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 1e-40f, -1e-40f,
                           inf,           -inf,          std::nanf("")};
    for (float f : cases) EXPECT_EQ(raster::ceil32(f), plainceil(f)) << f;
}

TEST(Ceil32, SweepOfBitPatterns)
{
    // The counter has 64 bits because a uint32_t could never exceed 0xFFFFFFFF and the loop would
    // not end. The odd step varies the low mantissa bits.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
        const float f = frombits(static_cast<uint32_t>(bits));
        ASSERT_EQ(raster::ceil32(f), plainceil(f)) << f;
    }
}

} // namespace
