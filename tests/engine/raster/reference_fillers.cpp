// The fillers' rules one value and one pixel at a time.
#include "reference_fillers.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "image/tables.h"
#include "raster/raster.h"

namespace rastertest {

namespace {

// Round to nearest (ties to even) and truncation as the processor's
// conversions do: INT32_MIN for what lies outside the int32 range.
int32_t nearest(float f)
{
    // The negated range test also sends NaN, which fails both comparisons, to INT32_MIN. Both
    // bounds are exact as floats.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    // Ties go to even only in the default rounding mode, which nearbyint follows: 2.5 gives 2 and
    // 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(f));
}

int32_t truncated(float f)
{
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Gives the first pixel centre at or after f, since centres lie on whole coordinates: 5.2 gives 6
// and 5.0 gives 5.
int32_t ceiling(float f) { return truncated(std::ceil(f)); }

// ceil16(a) = (a + 0xFFFF) >> 16.
int32_t ceil16(int32_t a) { return static_cast<int32_t>((int64_t{a} + 0xFFFF) >> 16); }

// Coordinates are unsigned 16.16, and the masks wrap them around the 256 x 256 image: u = -1,
// stored as 0xFFFFFFFF, reads column 255.
uint32_t texelof(const uint32_t* image, uint32_t u, uint32_t v)
{
    return image[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
}

uint32_t byteof(uint32_t pixel, int k) { return (pixel >> (8 * k)) & 255; }

template <size_t N> using Values = std::array<float, N>;

// The triangle walk: Span(row index of the first pixel, count, values at the
// first pixel's centre, per-pixel steps) for every row with pixels.
template <size_t N, class Span>
void walk(const Values<N> (&a)[3], Span span)
{
    const FaceSetupRecord& f = FaceSetup;
    const int32_t width = DisplayState.width, height = DisplayState.height;

    // Sorts the corners by y. The comparisons are strict, so corners at equal heights are not
    // swapped with each other.
    int top = 0, mid = 1, bot = 2;
    if (f.y[top] > f.y[mid]) std::swap(top, mid);
    if (f.y[top] > f.y[bot]) std::swap(top, bot);
    if (f.y[mid] > f.y[bot]) std::swap(mid, bot);

    const int32_t cx0 = ceiling(f.x[0]), cx1 = ceiling(f.x[1]), cx2 = ceiling(f.x[2]);
    const int32_t cxtop = ceiling(f.x[top]), cxmid = ceiling(f.x[mid]), cxbot = ceiling(f.x[bot]);
    const int32_t cytop = ceiling(f.y[top]), cymid = ceiling(f.y[mid]), cybot = ceiling(f.y[bot]);
    // From here to the x tests, faces that can hold no pixel centre or lie wholly outside the
    // frame are dropped. Passing the cytop == cybot test also means dytb is above zero, so the
    // divisions by it below are sound.
    if (cxtop == cxmid && cxmid == cxbot) return;
    if (cytop == cybot) return;
    if (cybot < 0) return;
    if (cytop >= height) return;
    if (cx0 < 0 && cx1 < 0 && cx2 < 0) return;
    if (cx0 >= width && cx1 >= width && cx2 >= width) return;

    int32_t fx[3];
    // The 16.16 x values are also stored back in FaceSetup.fx, but only for a face that passed the
    // tests above.
    for (int i = 0; i < 3; i++) fx[i] = FaceSetup.fx[i] = truncated(f.x[i] * 65536.0f);

    const float dytm = f.y[mid] - f.y[top];
    const float dytb = f.y[bot] - f.y[top];
    const float dymb = f.y[bot] - f.y[mid];

    const int32_t slong = nearest(static_cast<float>(fx[bot] - fx[top]) / dytb);
    Values<N> dlong, dadx;
    for (size_t k = 0; k < N; k++) dlong[k] = (a[bot][k] - a[top][k]) / dytb;
    // The long edge runs from top to bot. Its x at the height of mid, taken from mid's own x,
    // gives the signed width w in 16.16. A positive w puts mid to the right, so the long edge is
    // the left one.
    const float xmidlong = static_cast<float>(fx[top]) + static_cast<float>(slong) * dytm;
    const float w = static_cast<float>(fx[mid]) - xmidlong;
    if (w == 0.0f) return;
    const bool longleft = w > 0.0f;
    for (size_t k = 0; k < N; k++) {
        const float amidlong = a[top][k] + dlong[k] * dytm;
        // One gradient per pixel serves the whole face. The sign of w covers both orientations: a
        // difference of 10 over w = 5 * 65536 gives 2 per pixel.
        dadx[k] = (a[mid][k] - amidlong) * 65536.0f / w;
    }

    int32_t xl = 0, xr = 0, sl = 0, sr = 0;
    Values<N> edge{}, dady{};
    auto row = [&](int32_t r) {
        // A row above the frame or wholly left of it is skipped here, while the caller still steps
        // the edges, so later rows stay in place.
        if (!(ceil16(xr) > 0 && r >= 0)) return;
        int32_t xs = ceil16(xl);
        // px is the distance from the left edge to the first pixel centre: xl at 2.25 gives xs = 3
        // and px = 0.75.
        float px = static_cast<float>(int64_t{xs} * 65536 - xl) / 65536.0f;
        if (xs < 0) {
            // Clipping at column 0 lengthens px by the columns skipped. With xl at -2.5, xs is -2
            // and px goes from 0.5 to 2.5, so the values start at the centre of column 0.
            px = px - static_cast<float>(xs);
            xs = 0;
        }
        // The right end is exclusive: a centre exactly on the right edge is not drawn, while one
        // exactly on the left edge is.
        const int32_t xe = ceil16(xr) < width ? ceil16(xr) : width;
        if (xe <= xs) return;
        Values<N> start;
        for (size_t k = 0; k < N; k++) start[k] = edge[k] + dadx[k] * px;
        span(r * width + xs, xe - xs, start, dadx);
    };
    // Values are carried down the left edge only; the right edge needs nothing but its x.
    auto step = [&] {
        xl += sl;
        xr += sr;
        for (size_t k = 0; k < N; k++) edge[k] += dady[k];
    };

    // Distance from the top corner down to the first row's centre, at least 0 and below 1. Edges
    // and values are moved by it before the first row.
    const float py = static_cast<float>(cytop) - f.y[top];
    if (cytop < cymid) {
        const int32_t sshort = nearest(static_cast<float>(fx[mid] - fx[top]) / dytm);
        sl = longleft ? slong : sshort;
        sr = longleft ? sshort : slong;
        for (size_t k = 0; k < N; k++) dady[k] = longleft ? dlong[k] : (a[mid][k] - a[top][k]) / dytm;
        xl = truncated(static_cast<float>(fx[top]) + static_cast<float>(sl) * py);
        xr = truncated(static_cast<float>(fx[top]) + static_cast<float>(sr) * py);
        for (size_t k = 0; k < N; k++) edge[k] = a[top][k] + dady[k] * py;
    } else {
        // No row lies between top and mid, so only the long edge is set up here. The edge from mid
        // to bot supplies the other side below.
        const int32_t x = truncated(static_cast<float>(fx[top]) + static_cast<float>(slong) * py);
        if (longleft) {
            xl = x;
            sl = slong;
            dady = dlong;
            for (size_t k = 0; k < N; k++) edge[k] = a[top][k] + dady[k] * py;
        } else {
            xr = x;
            sr = slong;
        }
    }
    for (int32_t r = cytop; r < cymid; r++) {
        if (r >= height) return;
        row(r);
        step();
    }

    // Without rows below mid the walk ends here, before a division by dymb, which may be zero.
    if (cymid == cybot) return;
    const float pm = static_cast<float>(cymid) - f.y[mid];
    const int32_t smb = nearest(static_cast<float>(fx[bot] - fx[mid]) / dymb);
    // Only the short side changes at mid. The long edge keeps the position it was stepped to, and
    // if it is the left one the values in edge carry on with it.
    if (!longleft) {
        sl = smb;
        xl = truncated(static_cast<float>(fx[mid]) + static_cast<float>(smb) * pm);
        for (size_t k = 0; k < N; k++) {
            dady[k] = (a[bot][k] - a[mid][k]) / dymb;
            edge[k] = a[mid][k] + dady[k] * pm;
        }
    } else {
        sr = smb;
        xr = truncated(static_cast<float>(fx[mid]) + static_cast<float>(smb) * pm);
    }
    // Row cybot is visited too. The edges meet at the bottom corner, so apart from slope rounding
    // they leave no pixels there.
    for (int32_t r = cymid; r <= cybot && r < height; r++) {
        row(r);
        step();
    }
}

// Perspective fillers: value 0 is q = 1/z, value k + 1 quantity k times q.
// Pixel(frame index, 16.16 quantities) draws one pixel.
template <size_t M, class Pixel>
void perspective(const std::array<float, M> (&quantity)[3], Pixel pixel)
{
    constexpr size_t N = M + 1;
    Values<N> carried[3];
    for (int i = 0; i < 3; i++) {
        // 1/z and quantity/z are linear across the screen, while the quantity itself is not. The
        // walk can therefore interpolate these, and a division by q recovers the quantity.
        const float q = 1.0f / FaceSetup.z[i];
        carried[i][0] = q;
        for (size_t k = 0; k < M; k++) carried[i][k + 1] = quantity[i][k] * q;
    }
    // S must equal 1 << shift, because whole runs advance by S pixels but divide their difference
    // by shifting.
    const int32_t S = spanlength, shift = EngineSettings.spanshift;
    walk<N>(carried, [&](int32_t index, int32_t count, const Values<N>& start, const Values<N>& dadx) {
        // Draws n pixels from the exact quantities s with steps da.
        auto draw = [&](int32_t n, const std::array<float, M>& s, const std::array<int32_t, M>& da) {
            std::array<uint32_t, M> value;
            // Unsigned values let a negative step wrap modulo 2^32 without signed overflow. The
            // index is shared with the enclosing span, so each run carries on where the last one
            // stopped.
            for (size_t k = 0; k < M; k++) value[k] = static_cast<uint32_t>(nearest(s[k]));
            for (int32_t i = 0; i < n; i++, index++) {
                pixel(index, value);
                for (size_t k = 0; k < M; k++) value[k] += static_cast<uint32_t>(da[k]);
            }
        };
        std::array<float, M> as, ae;
        std::array<int32_t, M> da;
        const float zs = 1.0f / start[0];
        for (size_t k = 0; k < M; k++) as[k] = start[k + 1] * zs;
        // A row shorter than one run is divided by its own pixel count: a change of 22.5 over 15
        // pixels is 1.5, rounded to a step of 2.
        if (count < S) {
            const float c = static_cast<float>(count);
            const float ze = 1.0f / (start[0] + c * dadx[0]);
            for (size_t k = 0; k < M; k++) {
                ae[k] = (start[k + 1] + c * dadx[k + 1]) * ze;
                da[k] = nearest((ae[k] - as[k]) / c);
            }
            draw(count, as, da);
            return;
        }
        Values<N> run, end = start;
        for (size_t k = 0; k < N; k++) run[k] = static_cast<float>(S) * dadx[k];
        // The row is cut into whole runs and at most one shorter rest: 40 pixels with S = 16 go as
        // 16, 16 and 8. Each run starts from the exact quantities at the end of the one before, so
        // step rounding does not build up along the row.
        while (count > 0) {
            const bool whole = count >= S;
            const float c = static_cast<float>(count);
            for (size_t k = 0; k < N; k++) end[k] = whole ? end[k] + run[k] : end[k] + c * dadx[k];
            const float ze = 1.0f / end[0];
            for (size_t k = 0; k < M; k++) {
                ae[k] = end[k + 1] * ze;
                // The shift rounds down where the division rounds to nearest: a change of -17 over
                // 16 pixels steps by -2, as -17 >> 4 is -2.
                da[k] = whole ? nearest(ae[k] - as[k]) >> shift : nearest((ae[k] - as[k]) / c);
            }
            draw(whole ? S : count, as, da);
            as = ae;
            count -= S;
        }
    });
}

} // namespace

void referenceaffine(Image32 frame, const uint32_t* image)
{
    const FaceSetupRecord& f = FaceSetup;
    const Values<2> corner[3] = {{f.u[0], f.v[0]}, {f.u[1], f.v[1]}, {f.u[2], f.v[2]}};
    walk<2>(corner, [&](int32_t index, int32_t count, const Values<2>& start, const Values<2>& dadx) {
        // Start and step are rounded once per row and then added as integers, so the rounding of
        // the step adds up to the end of the row.
        const uint32_t du = static_cast<uint32_t>(nearest(dadx[0])), dv = static_cast<uint32_t>(nearest(dadx[1]));
        uint32_t u = static_cast<uint32_t>(nearest(start[0])), v = static_cast<uint32_t>(nearest(start[1]));
        for (int32_t i = 0; i < count; i++) {
            frame[index + i] = texelof(image, u, v);
            u += du;
            v += dv;
        }
    });
}

void referencepersp(Image32 frame, const uint32_t* image)
{
    const FaceSetupRecord& f = FaceSetup;
    const std::array<float, 2> q[3] = {{f.u[0], f.v[0]}, {f.u[1], f.v[1]}, {f.u[2], f.v[2]}};
    perspective<2>(q, [&](int32_t i, const std::array<uint32_t, 2>& a) { frame[i] = texelof(image, a[0], a[1]); });
}

void referencelit(Image32 frame, const uint32_t* image)
{
    const FaceSetupRecord& f = FaceSetup;
    std::array<float, 5> q[3];
    // Blue, green, red is the order of the pixel's bytes from the lowest up, so quantity 2 + k
    // lights byte k.
    for (int i = 0; i < 3; i++) q[i] = {f.u[i], f.v[i], f.blue[i], f.green[i], f.red[i]};
    perspective<5>(q, [&](int32_t i, const std::array<uint32_t, 5>& a) {
        const uint32_t texel = texelof(image, a[0], a[1]);
        uint32_t pixel = texel & 0xFF000000;
        for (int k = 0; k < 3; k++) {
            const uint32_t level = (a[2 + k] >> 16) & 255; // blue, green, red for bytes 0, 1, 2
            pixel |= uint32_t{LightTable[level * 256 + byteof(texel, k)]} << (8 * k);
        }
        frame[i] = pixel;
    });
}

void referenceglass(Image32 frame, const uint32_t* image)
{
    const FaceSetupRecord& f = FaceSetup;
    std::array<float, 3> q[3];
    for (int i = 0; i < 3; i++) q[i] = {f.u[i], f.v[i], f.green[i]};
    perspective<3>(q, [&](int32_t i, const std::array<uint32_t, 3>& a) {
        const uint32_t texel = texelof(image, a[0], a[1]);
        // The green level alone lights all three colour bytes, so the glass is lit in grey.
        const uint32_t level = (a[2] >> 16) & 255;
        uint32_t pixel = texel & 0xFF000000;
        for (int k = 0; k < 3; k++) {
            const uint32_t lit = LightTable[level * 256 + byteof(texel, k)];
            // Halving before adding keeps each byte at 254 or less (127 + 127), so nothing carries
            // into the next byte. The frame pixel must be read before it is overwritten.
            pixel |= ((lit >> 1) + (byteof(frame[i], k) >> 1)) << (8 * k);
        }
        frame[i] = pixel;
    });
}

void referencedepthid(Image32 frame, uint32_t value, int32_t faceno, float* depth, int32_t* id)
{
    const FaceSetupRecord& f = FaceSetup;
    const Values<1> corner[3] = {{1.0f / f.z[0]}, {1.0f / f.z[1]}, {1.0f / f.z[2]}};
    walk<1>(corner, [&](int32_t index, int32_t count, const Values<1>& start, const Values<1>& dadx) {
        float q = start[0];
        for (int32_t i = index; i < index + count; i++) {
            // A larger 1/z is nearer. The strict comparison leaves a pixel with the face drawn
            // first when depths are equal.
            if (q > depth[i]) {
                depth[i] = q;
                frame[i] = value;
                id[i] = faceno;
            }
            // Steps on hidden pixels too, since q belongs to the position and not to what was
            // drawn.
            q += dadx[0];
        }
    });
}

} // namespace rastertest
