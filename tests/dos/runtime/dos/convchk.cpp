// Prints the rasterizer's float to integer conversions (nearest, truncated,
// ceiling) of values chosen at their edges, for comparison with the native
// build, whose SSE instructions define them: ties, values a hair off a whole
// number, the ends of the int32 range, NaN and infinities, and sums whose
// exact value differs from their float (a conversion must take the float).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "raster/convert.h"

namespace {

float from_bits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void show(const char* what, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    std::printf("%-22s %08x nearest %08x truncated %08x ceiling %08x\n", what, static_cast<unsigned>(bits),
                static_cast<unsigned>(raster::nearest32(f)), static_cast<unsigned>(raster::truncate32(f)),
                static_cast<unsigned>(raster::ceil32(f)));
}

} // namespace

int main()
{
    const struct {
        const char* what;
        float value;
    } values[] = {
        {"0.5", 0.5f}, {"1.5", 1.5f}, {"2.5", 2.5f}, {"-0.5", -0.5f}, {"-1.5", -1.5f}, {"-2.5", -2.5f},
        {"-0", -0.0f}, {"below 1", from_bits(0x3F7FFFFF)}, {"above 1", from_bits(0x3F800001)},
        {"above -1", from_bits(0xBF7FFFFF)}, {"below -1", from_bits(0xBF800001)}, {"smallest", from_bits(1)},
        {"-smallest", from_bits(0x80000001)}, {"2^23 + 0.5", 8388608.5f}, {"2^24 + 2", 16777218.0f},
        {"123456.79", 123456.79f}, {"-98765.43", -98765.43f}, {"largest below 2^31", 2147483520.0f},
        {"2^31", 2147483648.0f}, {"-2^31", -2147483648.0f}, {"below -2^31", -2147483904.0f},
        {"infinity", std::numeric_limits<float>::infinity()}, {"-infinity", -std::numeric_limits<float>::infinity()},
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& v : values)
        show(v.what, v.value);
    // Sums the float rounds to a tie or a whole number where the exact value
    // is not: volatile keeps them from being folded at compile time.
    volatile float half = 0.5f, one = 1.0f, tiny = from_bits(0x33000000); // 2^-25
    show("0.5 + 2^-25", half + tiny);
    show("1 - 2^-25", one - tiny);
    show("-(1 - 2^-25)", -(one - tiny));
    return 0;
}
