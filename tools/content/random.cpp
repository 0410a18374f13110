// Lattice hashing and value noise.
#include "random.h"

#include <cmath>

namespace content {
namespace {

// The remainder takes the sign of v, so -1 with period 64 first gives -1 and is lifted to 63. The
// period must be positive.
int wrap(int v, int period)
{
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// The slope is 0 at both ends, so neighbouring noise cells join without a visible crease.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

} // namespace

float lattice_value(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic lets negative coordinates and large products wrap modulo 2^32 instead of
    // overflowing.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The 24 bits kept fit a float exactly, so the largest result is 16777215/16777216, just under
    // 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float value_noise(float x, float y, int period_x, int period_y, uint32_t seed)
{
    // Floor, not truncation, keeps fractions in range below zero: -0.25 lies in cell -1 at
    // fraction 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    // Each neighbour is wrapped on its own: with period 64, cell 63 blends towards cell 0, which
    // closes the seam.
    const int x0 = wrap(ix, period_x), x1 = wrap(ix + 1, period_x);
    const int y0 = wrap(iy, period_y), y1 = wrap(iy + 1, period_y);
    const float a = lattice_value(x0, y0, seed), b = lattice_value(x1, y0, seed);
    const float c = lattice_value(x0, y1, seed), d = lattice_value(x1, y1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int period_x, int period_y, int octaves, uint32_t seed, float gain)
{
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; o++) {
        sum += weight * value_noise(x, y, period_x, period_y, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= gain;
        x *= 2;
        y *= 2;
        // Periods double with the coordinates, so each octave repeats over the same input
        // distance.
        period_x *= 2;
        period_y *= 2;
    }
    // Needs at least one octave, otherwise this is 0/0.
    return sum / total;
}

float turbulence(float x, float y, int period_x, int period_y, int octaves, uint32_t seed)
{
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; o++) {
        sum += weight * std::fabs(2.0f * value_noise(x, y, period_x, period_y, seed + static_cast<uint32_t>(o) * 131u) - 1.0f);
        total += weight;
        weight *= 0.5f;
        x *= 2;
        y *= 2;
        period_x *= 2;
        period_y *= 2;
    }
    return sum / total;
}

} // namespace content
