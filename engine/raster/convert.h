// Float to int32 conversions and 16.16 helpers of the rasterizer.
//
// The conversions behave like the PC's own instructions: round to nearest
// (ties to even) or truncate, and a value outside the int32 range or NaN gives
// the "integer indefinite" INT32_MIN instead of undefined behaviour. Edge
// stepping wraps modulo 2^32 as 32-bit registers do.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace raster {

inline int32_t nearest32(float f)
{
#if defined(__SSE__)
    return _mm_cvtss_si32(_mm_set_ss(f)); // default rounding mode: nearest, ties to even
#else
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(f));
#endif
}

inline int32_t truncate32(float f)
{
#if defined(__SSE__)
    return _mm_cvttss_si32(_mm_set_ss(f));
#else
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
#endif
}

// The smallest integer >= f.
inline int32_t ceil32(float f) { return truncate32(std::ceil(f)); }

inline int32_t wrapadd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrapsub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// ceil16(a) = (a + 0xFFFF) >> 16: the smallest integer >= a / 65536.
inline int32_t ceil16(int32_t a) { return wrapadd(a, 0xFFFF) >> 16; }

// Texel index of 16.16 coordinates in a 256 x 256 image that repeats both ways.
inline uint32_t texel(uint32_t u, uint32_t v) { return ((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF); }

} // namespace raster
