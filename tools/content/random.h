// Fixed-seed random numbers and tileable value noise. Every piece of content
// seeds its own generator, so the pack is the same on every run and the
// pieces can be made in any order or in parallel.
#pragma once

#include <cstdint>

namespace content {

// splitmix64: small, fast, and identical everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next_u64()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1) with 24 bits, exact in a float.
    float uniform() { return static_cast<float>(next_u64() >> 40) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>((next_u64() >> 33) % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

// Hash of a lattice point to [0, 1).
float lattice_value(int x, int y, uint32_t seed);

// Value noise in [0, 1] on a lattice that repeats every `period_x` cells in
// x and `period_y` in y, so noise over [0, period) tiles seamlessly.
float value_noise(float x, float y, int period_x, int period_y, uint32_t seed);

// Sum of `octaves` layers of value noise, each of twice the frequency (and
// periods) of the one before and `gain` times its weight; result in [0, 1].
float fbm(float x, float y, int period_x, int period_y, int octaves, uint32_t seed, float gain = 0.5f);

// Turbulence: like fbm but of |2n - 1|, giving sharp creases; in [0, 1].
float turbulence(float x, float y, int period_x, int period_y, int octaves, uint32_t seed);

// Noise that tiles a 256-texel texture: `cells_x` by `cells_y` lattice cells
// across it, sampled at texel (u, v).
inline float tile_fbm(float u, float v, int cells_x, int cells_y, int octaves, uint32_t seed, float gain = 0.5f)
{
    return fbm(u * static_cast<float>(cells_x) / 256.0f, v * static_cast<float>(cells_y) / 256.0f, cells_x, cells_y,
               octaves, seed, gain);
}
inline float tile_turbulence(float u, float v, int cells_x, int cells_y, int octaves, uint32_t seed)
{
    return turbulence(u * static_cast<float>(cells_x) / 256.0f, v * static_cast<float>(cells_y) / 256.0f, cells_x,
                      cells_y, octaves, seed);
}

} // namespace content
