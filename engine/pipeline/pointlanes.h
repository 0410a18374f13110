// The per-point loops of pointkernels.h over lanes of any width. A lane type L
// gives a vector V of L::width floats and its IEEE single-precision operations,
// element by element, so every value comes out exactly as the scalar
// references compute it. Each kernel does the points of whole vectors and
// returns how many; the references finish the run.
//
// Included by one source file per instruction set, each with lanes of its own:
// the anonymous namespace keeps every instantiation in the file compiled for
// its instruction set.
#pragma once

#include <cstdint>

#include "pipeline/pointkernels.h"

// The AVX kernels, for processors that have AVX.
int32_t projectpointsavx(const Projection& projection, const float* x, const float* y,
                         const float* z, float ox, float oy, float oz, int32_t count, float* outx,
                         float* outy, float* outz);
int32_t lightpointsavx(const LightSet& lights, const float* x, const float* y, const float* z,
                       const float* nx, const float* ny, const float* nz, int32_t count,
                       float* au, float* lr, float* lg, float* lb);

namespace {

// a . (m[0][c], m[1][c], m[2][c]), summed left to right
template <class L>
typename L::V dotcolumn(typename L::V a0, typename L::V a1, typename L::V a2, const float (&m)[3][3],
                        int c)
{
    return L::add(L::add(L::mul(a0, L::all(m[0][c])), L::mul(a1, L::all(m[1][c]))),
                  L::mul(a2, L::all(m[2][c])));
}

template <class L>
int32_t projectlanes(const Projection& projection, const float* x, const float* y, const float* z,
                     float ox, float oy, float oz, int32_t count, float* outx, float* outy,
                     float* outz)
{
    using V = typename L::V;
    const V zero = L::all(0.0f), one = L::all(1.0f);
    int32_t m = 0;
    for (; m + L::width <= count; m += L::width) {
        const V d0 = L::add(L::load(x + m), L::all(ox));
        const V d1 = L::add(L::load(y + m), L::all(oy));
        const V d2 = L::add(L::load(z + m), L::all(oz));
        const V X = dotcolumn<L>(d0, d1, d2, projection.m, 0);
        const V Y = dotcolumn<L>(d0, d1, d2, projection.m, 1);
        V Z = L::add(dotcolumn<L>(d0, d1, d2, projection.m, 2), L::all(projection.depthoffset));
        Z = L::select(L::equal(Z, zero), one, Z);
        const V k = L::div(L::all(projection.perspective), Z);
        L::store(outx + m, L::add(L::mul(X, k), L::all(projection.cx)));
        L::store(outy + m, L::add(L::mul(Y, k), L::all(projection.cy)));
        L::store(outz + m, Z);
    }
    return m;
}

template <class L>
int32_t lightlanes(const LightSet& lights, const float* x, const float* y, const float* z,
                   const float* nx, const float* ny, const float* nz, int32_t count, float* au,
                   float* lr, float* lg, float* lb)
{
    using V = typename L::V;
    const V zero = L::all(0.0f), one = L::all(1.0f), two = L::all(2.0f);
    const V range = L::all(lights.lightrange);
    int32_t m = 0;
    for (; m + L::width <= count; m += L::width) {
        const V px = L::load(x + m), py = L::load(y + m), pz = L::load(z + m);
        const V n0 = L::mul(two, L::load(nx + m));
        const V n1 = L::mul(two, L::load(ny + m));
        const V n2 = L::mul(two, L::load(nz + m));
        V intensity = zero, q = zero;
        int32_t last = -1;
        for (int32_t l = 0; l < lights.count; l++) {
            const V L0 = L::sub(px, L::all(lights.x[l]));
            const V L1 = L::sub(py, L::all(lights.y[l]));
            const V L2 = L::sub(pz, L::all(lights.z[l]));
            const V square = L::add(L::add(L::mul(L0, L0), L::mul(L1, L1)), L::mul(L2, L2));
            V dist = L::sqrt(L::abs(square));
            dist = L::select(L::equal(dist, zero), one, dist);
            const V dot = L::add(L::add(L::mul(n0, L0), L::mul(n1, L1)), L::mul(n2, L2));
            q = L::div(L::negate(dot), dist);
            q = L::div(L::mul(L::sub(range, dist), q), range);
            q = L::select(L::notless(dist, range), zero, q);
            intensity = L::max(q, intensity); // q > intensity ? q : intensity
            last = l;
        }
        // Only the last light's contribution colours the point.
        V blue = zero, green = zero, red = zero;
        if (last >= 0) {
            blue = L::mul(q, L::all(lights.b[last]));
            green = L::mul(q, L::all(lights.g[last]));
            red = L::mul(q, L::all(lights.r[last]));
        }
        intensity = L::max(L::all(lights.ambient), intensity); // raised to ambient
        intensity = L::min(L::all(maxintensity), intensity);
        const V cap = L::all(maxcolour);
        L::store(au + m, intensity);
        L::store(lr + m, L::min(cap, L::max(zero, red)));
        L::store(lg + m, L::min(cap, L::max(zero, green)));
        L::store(lb + m, L::min(cap, L::max(zero, blue)));
    }
    return m;
}

} // namespace
