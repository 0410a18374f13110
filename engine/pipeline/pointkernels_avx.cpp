// The point loops eight points at a time, for processors with AVX. This file
// is compiled for AVX and only called when vectorpath allows it, so it
// defines nothing but its two entry points and internal code that no other
// file can pick up.
#include "core/vectorpaths.h"

#if defined(__AVX__) && VEDA_SSE2
#include <immintrin.h>

#include "pipeline/pointlanes.h"

namespace {

struct Avx {
    using V = __m256;
    static constexpr int32_t width = 8;
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V a) { _mm256_storeu_ps(p, a); }
    static V all(float v) { return _mm256_set1_ps(v); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    static V abs(V a) { return _mm256_andnot_ps(all(-0.0f), a); }
    static V negate(V a) { return _mm256_xor_ps(a, all(-0.0f)); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); } // a > b ? a : b
    static V min(V a, V b) { return _mm256_min_ps(a, b); } // a < b ? a : b
    static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static V notless(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); } // a >= b, false for NaN
    // where mask: a, else b
    static V select(V mask, V a, V b)
    {
        return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
    }
};

} // namespace

int32_t projectpointsavx(const Projection& projection, const float* x, const float* y,
                         const float* z, float ox, float oy, float oz, int32_t count, float* outx,
                         float* outy, float* outz)
{
    return projectlanes<Avx>(projection, x, y, z, ox, oy, oz, count, outx, outy, outz);
}

int32_t lightpointsavx(const LightSet& lights, const float* x, const float* y, const float* z,
                       const float* nx, const float* ny, const float* nz, int32_t count,
                       float* au, float* lr, float* lg, float* lb)
{
    return lightlanes<Avx>(lights, x, y, z, nx, ny, nz, count, au, lr, lg, lb);
}
#endif
