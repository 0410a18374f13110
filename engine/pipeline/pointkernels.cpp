// Four points at a time where SSE2 is there; the scalar references finish the
// run (and do all of it elsewhere).
#include "pipeline/pointkernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void projecttail(const Projection& projection, const float* x, const float* y, const float* z,
                 float ox, float oy, float oz, int32_t m, int32_t count, float* outx, float* outy,
                 float* outz)
{
    for (; m < count; m++) {
        const ScreenPoint s = projectpoint(projection, x[m] + ox, y[m] + oy, z[m] + oz);
        outx[m] = s.x;
        outy[m] = s.y;
        outz[m] = s.z;
    }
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

#if defined(__SSE2__)

__m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
__m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
__m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
__m128 div(__m128 a, __m128 b) { return _mm_div_ps(a, b); }
__m128 all(float v) { return _mm_set1_ps(v); }
// where mask: a, else b
__m128 select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// a . (m[0][c], m[1][c], m[2][c]), summed left to right
__m128 dotcolumn(__m128 a0, __m128 a1, __m128 a2, const float (&m)[3][3], int c)
{
    return add(add(mul(a0, all(m[0][c])), mul(a1, all(m[1][c]))), mul(a2, all(m[2][c])));
}

#endif

} // namespace

void projectpoints(const Projection& projection, const float* x, const float* y, const float* z,
                   float ox, float oy, float oz, int32_t count, float* outx, float* outy, float* outz)
{
    int32_t m = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = all(1.0f);
    for (; m + 4 <= count; m += 4) {
        const __m128 d0 = add(_mm_loadu_ps(x + m), all(ox));
        const __m128 d1 = add(_mm_loadu_ps(y + m), all(oy));
        const __m128 d2 = add(_mm_loadu_ps(z + m), all(oz));
        const __m128 X = dotcolumn(d0, d1, d2, projection.m, 0);
        const __m128 Y = dotcolumn(d0, d1, d2, projection.m, 1);
        __m128 Z = add(dotcolumn(d0, d1, d2, projection.m, 2), all(projection.depthoffset));
        Z = select(_mm_cmpeq_ps(Z, zero), one, Z);
        const __m128 k = div(all(projection.perspective), Z);
        _mm_storeu_ps(outx + m, add(mul(X, k), all(projection.cx)));
        _mm_storeu_ps(outy + m, add(mul(Y, k), all(projection.cy)));
        _mm_storeu_ps(outz + m, Z);
    }
#endif
    projecttail(projection, x, y, z, ox, oy, oz, m, count, outx, outy, outz);
}

void lightpoints(const LightSet& lights, const float* x, const float* y, const float* z,
                 const float* nx, const float* ny, const float* nz, int32_t count, float* au,
                 float* lr, float* lg, float* lb)
{
    int32_t m = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = all(1.0f), two = all(2.0f);
    const __m128 sign = all(-0.0f);
    const __m128 range = all(lights.lightrange);
    for (; m + 4 <= count; m += 4) {
        const __m128 px = _mm_loadu_ps(x + m), py = _mm_loadu_ps(y + m), pz = _mm_loadu_ps(z + m);
        const __m128 n0 = mul(two, _mm_loadu_ps(nx + m));
        const __m128 n1 = mul(two, _mm_loadu_ps(ny + m));
        const __m128 n2 = mul(two, _mm_loadu_ps(nz + m));
        __m128 intensity = zero, q = zero;
        int32_t last = -1;
        for (int32_t l = 0; l < lights.count; l++) {
            const __m128 L0 = sub(px, all(lights.x[l]));
            const __m128 L1 = sub(py, all(lights.y[l]));
            const __m128 L2 = sub(pz, all(lights.z[l]));
            const __m128 square = add(add(mul(L0, L0), mul(L1, L1)), mul(L2, L2));
            __m128 dist = _mm_sqrt_ps(_mm_andnot_ps(sign, square));
            dist = select(_mm_cmpeq_ps(dist, zero), one, dist);
            const __m128 dot = add(add(mul(n0, L0), mul(n1, L1)), mul(n2, L2));
            q = div(_mm_xor_ps(dot, sign), dist);
            q = div(mul(sub(range, dist), q), range);
            q = select(_mm_cmpge_ps(dist, range), zero, q);
            intensity = _mm_max_ps(q, intensity); // q > intensity ? q : intensity
            last = l;
        }
        // Only the last light's contribution colours the point.
        __m128 blue = zero, green = zero, red = zero;
        if (last >= 0) {
            blue = mul(q, all(lights.b[last]));
            green = mul(q, all(lights.g[last]));
            red = mul(q, all(lights.r[last]));
        }
        intensity = _mm_max_ps(all(lights.ambient), intensity); // raised to ambient
        intensity = _mm_min_ps(all(maxintensity), intensity);
        const __m128 cap = all(maxcolour);
        _mm_storeu_ps(au + m, intensity);
        _mm_storeu_ps(lr + m, _mm_min_ps(cap, _mm_max_ps(zero, red)));
        _mm_storeu_ps(lg + m, _mm_min_ps(cap, _mm_max_ps(zero, green)));
        _mm_storeu_ps(lb + m, _mm_min_ps(cap, _mm_max_ps(zero, blue)));
    }
#endif
    lighttail(lights, x, y, z, nx, ny, nz, m, count, au, lr, lg, lb);
}
