// Near-plane clipping of submitted triangles, and the face tests.
#include "pipeline/clip.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/vectorpaths.h"
#include "pipeline/depthkey.h"
#include "pipeline/liststops.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

void reservepoints(int32_t count)
{
    if (curpoint > maxnumpoints - count)
        listfull("points", int64_t{curpoint} + count, maxnumpoints);
}

bool iscut(int32_t p) { return sz[p] < EngineSettings.nearclip; }

// Point n on the edge from cut point a to kept point e, where it meets the
// near plane. Every per-point value is interpolated, whatever the draw mode;
// the screen position is interpolated as x * z, which is linear along the
// edge, so n is exactly the projection of the edge's point on the plane.
void edgepoint(int32_t n, int32_t a, int32_t e)
{
    const float nearclip = EngineSettings.nearclip;
    const float za = sz[a], ze = sz[e];
    const float t = (nearclip - za) / (ze - za);
    for (float* value : {lr, lg, lb, au, av, tu, tv})
        value[n] = value[a] + (value[e] - value[a]) * t;
    const float xa = sx[a] * za, xe = sx[e] * ze;
    sx[n] = (xa + (xe - xa) * t) / nearclip;
    const float ya = sy[a] * za, ye = sy[e] * ze;
    sy[n] = (ya + (ye - ya) * t) / nearclip;
    sz[n] = nearclip;
}

constexpr uint32_t infinitybits = 0x7F800000u;

inline uint32_t bitsof(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float frombits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bits of sz[p], read as an integer.
inline uint32_t depthbits(int32_t p)
{
    uint32_t bits;
    std::memcpy(&bits, sz + p, sizeof bits);
    return bits;
}

// The depth range test, the x87 working it out in its own precision.
[[gnu::noinline]] bool tooclose(float z) { return z < EngineSettings.neardepth - 1.0f; }
[[gnu::noinline]] bool toofar(float z) { return z > EngineSettings.fardepth + 1.0f; }

// The same tests for depths from +0 to +infinity, whose bits order as they
// do: too close below nearbits, too far from farbits on. Bits b pass both
// where b - nearbits, unsigned, is below span (0 when none passes).
struct DepthRange {
    uint32_t nearbits, span;
};

// The least bits from +0 to +infinity whose float passes test, which fails
// below some depth and passes from there on; infinitybits + 1 when none does.
template <class Test>
uint32_t firstpassing(Test test)
{
    uint32_t lo = 0, hi = infinitybits + 1;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (test(frombits(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Kept for the neardepth and fardepth it was found for.
struct {
    bool found;
    uint32_t neardepth, fardepth;
    DepthRange range;
} rangefound;

DepthRange currentrange()
{
    const uint32_t neardepth = bitsof(EngineSettings.neardepth), fardepth = bitsof(EngineSettings.fardepth);
    if (!rangefound.found || rangefound.neardepth != neardepth || rangefound.fardepth != fardepth) {
        const uint32_t nearbits = firstpassing([](float z) { return !tooclose(z); });
        const uint32_t farbits = firstpassing(toofar);
        rangefound = {true, neardepth, fardepth, {nearbits, farbits > nearbits ? farbits - nearbits : 0}};
    }
    return rangefound.range;
}

// Whether a face with corners i, j, k of the screen positions (xs, ys) is
// drawn, facing the way it does.
[[gnu::always_inline]] inline bool drawnfacing(const float* xs, const float* ys, int32_t i, int32_t j, int32_t k)
{
    const float area = (xs[i] - xs[j]) * (ys[j] - ys[k]) - (xs[j] - xs[k]) * (ys[i] - ys[j]);
    if (area <= 0.0f)
        return EngineSettings.drawfront == 1;
    return EngineSettings.drawback == 1;
}

// The greatest depth of the face, where one of them is below +0 or NaN, if
// the x87 working it out in its own precision finds it in range.
[[gnu::noinline]] bool unusualdepth(int32_t i, int32_t j, int32_t k, float& zmax)
{
    zmax = sz[i];
    if (sz[j] > zmax)
        zmax = sz[j];
    if (sz[k] > zmax)
        zmax = sz[k];
    return !tooclose(zmax) && !toofar(zmax);
}

// The rest of emitface for a face drawn with its facing, written out where it
// is called for every face. Depths from +0 to +infinity, the usual ones, are
// compared and tested on their bits, which spares the x87 its comparisons
// through the status word.
[[gnu::always_inline]] inline void appenddrawn(int32_t i, int32_t j, int32_t k, DepthRange range)
{
    // Unsigned, the bits of negative depths and NaNs lie above infinitybits:
    // the greatest bits are those of the greatest depth where none of them is.
    uint32_t b = depthbits(i);
    if (depthbits(j) > b)
        b = depthbits(j);
    if (depthbits(k) > b)
        b = depthbits(k);
    float zmax;
    if (b <= infinitybits) {
        if (b - range.nearbits >= range.span)
            return;
        zmax = frombits(b);
    } else if (!unusualdepth(i, j, k, zmax)) {
        return;
    }

    const int32_t f = curface;
    if (f >= maxnumfaces)
        listfull("faces", int64_t{f} + 1, maxnumfaces);
    order[f] = f;
    storeroundeddepth(depthkey[f], zmax);
    pa[f] = i;
    pb[f] = j;
    pc[f] = k;
    curface = f + 1;
}

// clipface of a triangle with at least one point cut, whose cut flags make
// `code` (1 to 7).
void clipcut(int code, int32_t i, int32_t j, int32_t k)
{
    switch (code) {
    case 1:
        clipone(i, j, k);
        break;
    case 2:
        clipone(j, k, i);
        break;
    case 4:
        clipone(k, i, j);
        break;
    case 3: {
        const int32_t A = clipedge(i, k);
        const int32_t B = clipedge(j, k);
        emitface(A, B, k);
        break;
    }
    case 5: {
        const int32_t A = clipedge(i, j);
        const int32_t B = clipedge(k, j);
        emitface(A, j, B);
        break;
    }
    case 6: {
        const int32_t A = clipedge(j, i);
        const int32_t B = clipedge(k, i);
        emitface(i, A, B);
        break;
    }
    default: // 7: wholly in front of the near plane
        break;
    }
}

// Every corner must name a point this object submitted: start <= point <
// curpoint, where curpoint = start + submitted.
inline void checkcorner(int32_t n, int32_t face, int32_t corner, int32_t index, int32_t submitted, int32_t start)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(submitted))
        listbadpoint(n, face, corner,
                     static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(index)),
                     start);
}

// The cut flag of every point from the clipped object's first on: each
// point's is compared once instead of once per face that names it.
std::vector<uint8_t> cutflags;
// The points from the clipped object's first on, growing with the points
// clipping adds. Kept in memory, where the face loop compares with it,
// instead of in a register it has too few of.
int32_t submitted;

// cut[m] = depth[m] < nearclip (iscut) for m from 0 to count - 1.
[[gnu::noinline]] void markcut(const float* depth, float nearclip, uint8_t* cut, int32_t count)
{
#if VEDA_X87
    // Both floats from memory, with the index running from -count up to zero
    // at the arrays' ends; seta: nearclip above the depth, NaN not. Called
    // with the x87's stack empty, it has room for the one value pushed.
    if (count <= 0)
        return;
    int32_t m = -count;
    __asm__ volatile("1:\n\t"
                     "flds %[nearclip]\n\t"
                     "fcomps (%[depth],%[m],4)\n\t"
                     "fnstsw %%ax\n\t"
                     "sahf\n\t"
                     "seta (%[cut],%[m])\n\t"
                     "incl %[m]\n\t"
                     "jnz 1b"
                     : [m] "+r"(m)
                     : [nearclip] "m"(nearclip), [depth] "r"(depth + count), [cut] "r"(cut + count)
                     : "eax", "cc", "memory");
#else
    for (int32_t m = 0; m < count; m++)
        cut[m] = depth[m] < nearclip ? 1 : 0;
#endif
}

} // namespace

int32_t clipedge(int32_t a, int32_t e)
{
    reservepoints(1);
    const int32_t n = curpoint;
    edgepoint(n, a, e);
    curpoint++;
    return n;
}

void clipone(int32_t a, int32_t e1, int32_t e2)
{
    reservepoints(2);
    const int32_t n1 = curpoint, n2 = curpoint + 1;
    edgepoint(n1, a, e1);
    edgepoint(n2, a, e2);
    curpoint += 2;
    emitface(n1, e1, e2);
    emitface(n1, e2, n2);
}

void clipface(int32_t i, int32_t j, int32_t k)
{
    const int code = (iscut(i) ? 1 : 0) + (iscut(j) ? 2 : 0) + (iscut(k) ? 4 : 0);
    if (code == 0)
        emitface(i, j, k);
    else
        clipcut(code, i, j, k);
}

void clipobject(int32_t n, int32_t start)
{
    const SceneObject& object = objects[n];
    const int32_t *const A = object.pa, *const B = object.pb, *const C = object.pc;
    const int32_t faces = object.numfaces;
    const DepthRange range = currentrange();
    submitted = curpoint - start;
    cutflags.resize(static_cast<size_t>(submitted));
    uint8_t* cut = cutflags.data();
    markcut(sz + start, EngineSettings.nearclip, cut, submitted);
    // From locals: a store through uint8_t* could change the globals.
    const float *const xs = sx + start, *const ys = sy + start;

    for (int32_t f = 0; f < faces; f++) {
        const int32_t a = A[f], b = B[f], c = C[f];
        // Their bits together are as great as any of them, unsigned: where
        // those are below submitted, every corner is.
        if (static_cast<uint32_t>(a | b | c) >= static_cast<uint32_t>(submitted)) {
            checkcorner(n, f, 0, a, submitted, start);
            checkcorner(n, f, 1, b, submitted, start);
            checkcorner(n, f, 2, c, submitted, start);
        }
        const int code = cut[a] + cut[b] * 2 + cut[c] * 4;
        if (code == 0) {
            if (drawnfacing(xs, ys, a, b, c))
                appenddrawn(start + a, start + b, start + c, range);
        } else if (code != 7) {
            clipcut(code, start + a, start + b, start + c);
            // The new points lie on the near plane: never cut.
            submitted = curpoint - start;
            cutflags.resize(static_cast<size_t>(submitted), 0);
            cut = cutflags.data();
        }
    }
}

void emitface(int32_t i, int32_t j, int32_t k)
{
    if (drawnfacing(sx, sy, i, j, k))
        appenddrawn(i, j, k, currentrange());
}
