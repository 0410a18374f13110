// Eight points at a time where vectorpath allows AVX, else four with SSE2;
// the scalar references finish the run (and do all of it on the scalar path).
#include "pipeline/pointkernels.h"

#if VEDA_SSE2
#include <emmintrin.h>

#include "pipeline/pointlanes.h"
#endif

namespace {

void projecttail(const Projection& projection, const float* x, const float* y, const float* z,
                 float ox, float oy, float oz, int32_t m, int32_t count, float* outx, float* outy,
                 float* outz)
{
    for (; m < count; m++)
        projectpoint(projection, x[m] + ox, y[m] + oy, z[m] + oz, outx[m], outy[m], outz[m]);
}

void lighttail(const LightSet& lights, const float* x, const float* y, const float* z,
               const float* nx, const float* ny, const float* nz, int32_t m, int32_t count,
               float* au, float* lr, float* lg, float* lb)
{
    for (; m < count; m++) {
        const PointLight lit = lightpoint(lights, x[m], y[m], z[m], nx[m], ny[m], nz[m]);
        au[m] = lit.au;
        lr[m] = lit.lr;
        lg[m] = lit.lg;
        lb[m] = lit.lb;
    }
}

#if VEDA_SSE2

struct Sse2 {
    using V = __m128;
    static constexpr int32_t width = 4;
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V a) { _mm_storeu_ps(p, a); }
    static V all(float v) { return _mm_set1_ps(v); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }
    static V abs(V a) { return _mm_andnot_ps(all(-0.0f), a); }
    static V negate(V a) { return _mm_xor_ps(a, all(-0.0f)); }
    static V max(V a, V b) { return _mm_max_ps(a, b); } // a > b ? a : b
    static V min(V a, V b) { return _mm_min_ps(a, b); } // a < b ? a : b
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V notless(V a, V b) { return _mm_cmpge_ps(a, b); } // a >= b, false for NaN
    // where mask: a, else b
    static V select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
};

#endif

} // namespace

void projectpoints(const Projection& projection, const float* x, const float* y, const float* z,
                   float ox, float oy, float oz, int32_t count, float* outx, float* outy, float* outz)
{
    int32_t m = 0;
#if VEDA_SSE2
    if (vectorpath >= VectorPath::avx)
        m = projectpointsavx(projection, x, y, z, ox, oy, oz, count, outx, outy, outz);
    else if (vectorpath == VectorPath::sse2)
        m = projectlanes<Sse2>(projection, x, y, z, ox, oy, oz, count, outx, outy, outz);
#endif
#if VEDA_X87
    // At a fixed address the x87 reads it without the register the loop
    // needs for an output array.
    static Projection fixed;
    fixed = projection;
    projecttail(fixed, x, y, z, ox, oy, oz, m, count, outx, outy, outz);
#else
    projecttail(projection, x, y, z, ox, oy, oz, m, count, outx, outy, outz);
#endif
}

void lightpoints(const LightSet& lights, const float* x, const float* y, const float* z,
                 const float* nx, const float* ny, const float* nz, int32_t count, float* au,
                 float* lr, float* lg, float* lb)
{
    int32_t m = 0;
#if VEDA_SSE2
    if (vectorpath >= VectorPath::avx)
        m = lightpointsavx(lights, x, y, z, nx, ny, nz, count, au, lr, lg, lb);
    else if (vectorpath == VectorPath::sse2)
        m = lightlanes<Sse2>(lights, x, y, z, nx, ny, nz, count, au, lr, lg, lb);
#endif
    lighttail(lights, x, y, z, nx, ny, nz, m, count, au, lr, lg, lb);
}
