// The math functions. Exact operations (rounding to integers, scaling,
// remainders) and the square root use the x87; the others are computed in
// double with double-double steps where the last bit depends on them, to
// within about one ulp, so that the float forms (computed through double)
// round to the same float as a correctly rounded library. fsin/fcos serve the
// long double forms.
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "bignum.h"
#include "export.h"
#include "x87.h"

// memcpy copies the bit pattern in a way C's aliasing rules allow, which reading through a cast
// pointer is not.
static uint64_t bits_of(double x)
{
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

static double from_bits(uint64_t b)
{
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// Zero and subnormals give -1023, infinities and NaN give 1024. The rounding functions rely on the
// upper end, where e >= 52 hands infinities and NaN back unchanged; frexp and log_parts rely on
// the lower end to detect subnormals.
static int exponent_of(double x) { return (int)((bits_of(x) >> 52) & 0x7FF) - 1023; }
// With the sign cleared, a NaN's pattern is an integer above that of infinity: full exponent,
// non-zero fraction.
static int is_nan(double x) { return (bits_of(x) & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }
static int is_inf(double x) { return (bits_of(x) & 0x7FFFFFFFFFFFFFFFull) == 0x7FF0000000000000ull; }

// --- double-double helpers (round-to-double arithmetic per operation) ---

typedef struct DD {
    double hi, lo;
} DD;

// r.hi + r.lo equals a + b exactly, whichever operand is larger. This holds only if each operation
// is rounded to double; extra precision kept in a register would spoil the recovered error.
static DD two_sum(double a, double b)
{
    double s = a + b;
    double bb = s - a;
    DD r = {s, (a - (s - bb)) + (b - bb)};
    return r;
}

// Cheaper than two_sum, but lo is the true rounding error only under the stated order, or when a
// is 0.
static DD fast_two_sum(double a, double b) // |a| >= |b|
{
    double s = a + b;
    DD r = {s, b - (s - a)};
    return r;
}

// Multiplying by the splitter cuts each factor into halves short enough that their partial
// products are exact, so lo is the rounding error of a * b. A factor above about 2^996 overflows
// in the split and makes lo NaN, while hi stays right.
static DD two_prod(double a, double b)
{
    const double splitter = 134217729.0; // 2^27 + 1
    double p = a * b;
    double ca = splitter * a, cb = splitter * b;
    double ah = ca - (ca - a), al = a - ah;
    double bh = cb - (cb - b), bl = b - bh;
    DD r = {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
    return r;
}

// --- absolute value, rounding to integers, splitting ---

double RT(fabs)(double x) { return from_bits(bits_of(x) & 0x7FFFFFFFFFFFFFFFull); }
float RT(fabsf)(float x) { return (float)RT(fabs)(x); }
double RT(copysign)(double x, double y)
{
    return from_bits((bits_of(x) & 0x7FFFFFFFFFFFFFFFull) | (bits_of(y) & 0x8000000000000000ull));
}

double RT(trunc)(double x)
{
    int e = exponent_of(x);
    if (e >= 52)
        return x;
    if (e < 0)
        return from_bits(bits_of(x) & 0x8000000000000000ull);
    // Clears the 52 - e fraction bits that weigh less than one. 5.75 is 101.11 in binary with e =
    // 2, so the low 50 bits go and 5 is left.
    return from_bits(bits_of(x) & ~((1ull << (52 - e)) - 1));
}

double RT(floor)(double x)
{
    double t = RT(trunc)(x);
    // Truncation goes towards zero, so it is too high only for negative non-integers: -2.5 gives t
    // = -2, then -3. NaN fails the comparison and is returned as t, and -0.0 keeps its sign.
    return x < t ? t - 1.0 : t;
}

double RT(ceil)(double x)
{
    double t = RT(trunc)(x);
    return x > t ? t + 1.0 : t;
}

// Half-way cases away from zero.
double RT(round)(double x)
{
    int e = exponent_of(x);
    if (e >= 52)
        return x;
    uint64_t b = bits_of(x);
    // e == -1 means 0.5 <= |x| < 1, which rounds to one with x's sign; anything smaller becomes a
    // zero with that sign.
    if (e < 0) // |x| < 1
        return from_bits((b & 0x8000000000000000ull) | (e == -1 ? 0x3FF0000000000000ull : 0));
    // Adds one half to the magnitude, as an integer addition on the bits. A carry out of the
    // fraction moves into the exponent, which is the correct result: 3.5 becomes 4.0.
    b += 1ull << (51 - e);
    return from_bits(b & ~((1ull << (52 - e)) - 1));
}

double RT(nearbyint)(double x) { return x87_rint(x); }
double RT(rint)(double x) { return x87_rint(x); }
long RT(lrint)(double x) { return (long)x87_rint(x); }
long long RT(llrint)(double x) { return (long long)x87_rint(x); }
long RT(lround)(double x) { return (long)RT(round)(x); }
long long RT(llround)(double x) { return (long long)RT(round)(x); }

// A float converts to double exactly, and its truncation, floor, ceiling or rounding is again
// representable as a float, so narrowing the result loses nothing.
float RT(truncf)(float x) { return (float)RT(trunc)(x); }
float RT(floorf)(float x) { return (float)RT(floor)(x); }
float RT(ceilf)(float x) { return (float)RT(ceil)(x); }
float RT(roundf)(float x) { return (float)RT(round)(x); }
float RT(nearbyintf)(float x) { return (float)x87_rint(x); }
float RT(rintf)(float x) { return (float)x87_rint(x); }
long RT(lrintf)(float x) { return (long)x87_rint(x); }
long RT(lroundf)(float x) { return (long)RT(round)(x); }

double RT(modf)(double x, double* integral)
{
    double t = RT(trunc)(x);
    *integral = t;
    // For an infinity x - t would be NaN, so the fraction is set to zero. copysign gives whole
    // negative numbers a fraction of -0.0.
    return is_inf(x) ? RT(copysign)(0.0, x) : RT(copysign)(x - t, x);
}

// a = m * 2^e for finite a > 0, m an integer below 2^53.
static void decompose(double a, uint64_t* m, int* e)
{
    uint64_t b = bits_of(a);
    // The sign is not masked off here, hence the need for a > 0. 1075 is the bias 1023 plus 52
    // fraction bits; subnormals lack the implied top bit and share the exponent -1074. 3.0 has
    // biased = 1024, giving m = 3 * 2^51 and e = -51.
    int biased = (int)(b >> 52);
    uint64_t fraction = b & 0x000FFFFFFFFFFFFFull;
    *m = biased ? fraction | (1ull << 52) : fraction;
    *e = biased ? biased - 1075 : -1074;
}

double RT(fmod)(double x, double y)
{
    if (is_nan(x) || is_nan(y) || is_inf(x) || y == 0) {
        if (!is_nan(x) && !is_nan(y))
            errno = EDOM;
        // Yields NaN in each of these cases, as 0/0, as inf/inf or by passing a NaN on. errno is
        // set only when neither argument was already NaN.
        return (x * y) / (x * y);
    }
    if (is_inf(y))
        return x;
    double ax = RT(fabs)(x), ay = RT(fabs)(y);
    // Besides being a shortcut, this ensures ex >= ey for the loop below.
    if (ax < ay)
        return x;
    // Integer mantissas: |x| = mx * 2^ex, |y| = my * 2^ey, ex >= ey. Shift
    // and subtract, one bit of the quotient a step: the remainder is exact.
    uint64_t mx, my;
    int ex, ey;
    decompose(ax, &mx, &ex);
    decompose(ay, &my, &ey);
    // r stays below my, itself below 2^53, so the shift cannot overflow. For fmod(7, 2), mx = 7 *
    // 2^50, my = 2^52 and ey = -51: r starts at 3 * 2^50, the single step doubles it and subtracts
    // my, leaving 2^51, which scales to 1.
    uint64_t r = mx % my;
    for (int i = ex - ey; i > 0; i--) {
        r <<= 1;
        if (r >= my)
            r -= my;
    }
    double result = x87_scale((double)r, ey);
    return bits_of(x) >> 63 ? -result : result;
}

float RT(fmodf)(float x, float y) { return (float)RT(fmod)(x, y); }

double RT(ldexp)(double x, int n)
{
    if (x == 0 || is_nan(x) || is_inf(x))
        return x;
    // Finite doubles span roughly 2^-1074 to 2^1024, so a shift of 5000 either way already
    // overflows or vanishes, and the clamp changes no result.
    if (n > 5000)
        n = 5000;
    if (n < -5000)
        n = -5000;
    double r = x87_scale(x, (double)n);
    if (r == 0 || is_inf(r))
        errno = ERANGE;
    return r;
}

double RT(scalbn)(double x, int n) { return RT(ldexp)(x, n); }
float RT(ldexpf)(float x, int n) { return (float)RT(ldexp)(x, n); }
float RT(scalbnf)(float x, int n) { return (float)RT(ldexp)(x, n); }

double RT(frexp)(double x, int* exponent)
{
    *exponent = 0;
    if (x == 0 || is_nan(x) || is_inf(x))
        return x;
    int e = exponent_of(x);
    if (e == -1023) { // subnormal: normalise first
        // Multiplying by 2^64 is exact and makes the number normal; the 64 is taken off the
        // exponent again.
        x *= 0x1p64;
        e = exponent_of(x) - 64;
    }
    *exponent = e + 1;
    // Keeps sign and fraction and sets the exponent field for [0.5, 1), which is why the exponent
    // is e + 1: 8.0 has e = 3 and becomes 0.5 * 2^4.
    return from_bits((bits_of(x) & 0x800FFFFFFFFFFFFFull) | 0x3FE0000000000000ull);
}

float RT(frexpf)(float x, int* exponent) { return (float)RT(frexp)(x, exponent); }

// --- square root ---

double RT(sqrt)(double x)
{
    // False for -0.0 and for NaN, so neither sets errno.
    if (x < 0)
        errno = EDOM;
    return x87_sqrt(x);
}

float RT(sqrtf)(float x)
{
    if (x < 0)
        errno = EDOM;
    // Rounding a square root first to 53 bits and then to a float's 24 gives the same float as
    // rounding once.
    return (float)x87_sqrt(x);
}

long double RT(sqrtl)(long double x)
{
    if (x < 0)
        errno = EDOM;
    return x87_sqrtl(x);
}

// --- sine, cosine, tangent ---

// sin(r + tail) and cos(r + tail) for |r| <= pi/4 (Taylor series, far
// below an ulp there).
static double kernel_sin(double r, double tail)
{
    double w = r * r;
    double p = 1.0 / 362880 + w * (-1.0 / 39916800 + w * (1.0 / 6227020800 + w * (-1.0 / 1307674368000 +
                w * (1.0 / 355687428096000))));
    p = -1.0 / 6 + w * (1.0 / 120 + w * (-1.0 / 5040 + w * p));
    // The tail enters to first order, as tail * cos(r) with cos(r) taken as 1 - w/2. The small
    // terms are summed before r is added, so their rounding errors hardly reach the result.
    return r + (r * w * p + tail * (1 - 0.5 * w));
}

static double kernel_cos(double r, double tail)
{
    double w = r * r;
    double p = -1.0 / 3628800 + w * (1.0 / 479001600 + w * (-1.0 / 87178291200 + w * (1.0 / 20922789888000 +
                w * (-1.0 / 6402373705728000))));
    p = 1.0 / 24 + w * (-1.0 / 720 + w * (1.0 / 40320 + w * p));
    double h = 0.5 * w;
    double c = 1 - h;
    // (1 - c) - h recovers what rounding lost in 1 - h. -r * tail is the first-order effect of the
    // tail, with sin(r) taken as r.
    return c + (((1 - c) - h) + (w * w * p - r * tail));
}

// 2/pi * 2^1216, truncated (from pi by Machin's formula), least significant
// word first.
static const uint32_t two_over_pi[38] = {
    0xfc7b6babu, 0x56033046u, 0x1f8d5d08u, 0x6bfb5fb1u, 0x8a5292eau, 0x3d0739f7u,
    0xebe5f17bu, 0x7527bac7u, 0x9e5fea2du, 0x4f463f66u, 0x27cb09b7u, 0x6d367ecfu,
    0x5a0a6d1fu, 0xef2f118bu, 0xde05980fu, 0x1ff897ffu, 0xbdf9283bu, 0x9c845f8bu,
    0x835339f4u, 0x3991d639u, 0xb45f7e41u, 0xe99c7026u, 0x2ebb4484u, 0xe88235f5u,
    0xb129a73eu, 0xfe1deb1cu, 0x09d1921cu, 0x06492eeau, 0x424dd2e0u, 0xb7246e3au,
    0xdebbc561u, 0xfe5163abu, 0x3c439041u, 0xdb629599u, 0xf534ddc0u, 0xfc2757d1u,
    0x4e441529u, 0xa2f9836eu,
};

// The reduction of a large finite x > 0 with the bits of 2/pi: x * 2/pi =
// m * 2^e * T * 2^-1216 for x's integer mantissa m; the product's bits
// around the binary point give n mod 4 and 128 bits of the fraction, which
// times pi/2 is r + tail.
static int reduce_large(double x, double* r, double* tail)
{
    uint64_t bits = bits_of(x);
    uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | (1ull << 52);
    int e = (int)((bits >> 52) & 0x7FF) - 1075;
    // Both numbers are static and refilled from the table on each call, so calls must not overlap.
    static Bignum product, low;
    product.n = low.n = 38;
    for (int i = 0; i < 38; i++)
        product.limb[i] = low.limb[i] = two_over_pi[i];
    // The 53-bit mantissa is applied in two 32-bit halves: the table times the high half, shifted
    // up 32 bits, plus the table times the low half.
    bignum_mul_small(&product, (uint32_t)(m >> 32));
    bignum_shl(&product, 32);
    bignum_mul_small(&low, (uint32_t)m);
    bignum_add(&product, &low);
    // For the largest doubles e is 971, so the point is at bit 245 and the lowest fraction bit
    // read is bit 117. Cutting the table off after 1216 bits causes an error below m, thus below
    // 2^53, well under that.
    int point = 1216 - e; // the binary point of x * 2/pi in the product
    int n = (int)(bignum_bits_at(&product, point) & 3);
    uint32_t w[4]; // the fraction, most significant word first
    for (int i = 0; i < 4; i++)
        w[i] = bignum_bits_at(&product, point - 32 * (i + 1));
    int negative = (int)(w[0] >> 31); // fraction >= 1/2: one more quadrant, r < 0
    if (negative) {
        n = (n + 1) & 3;
        // A fraction of 0.75 has w[0] = 0xC0000000 and the rest 0. The carry runs up through the
        // zero words and w[0] becomes 0x40000000, so 0.25 is left and is negated at the end.
        uint32_t borrow = 1; // the fraction's two's complement: 1 - fraction
        for (int i = 3; i >= 0; i--) {
            uint32_t v = ~w[i] + borrow;
            borrow = borrow && v == 0;
            w[i] = v;
        }
    }
    // The fraction as a double-double (each word's value is exact).
    DD f = {(double)w[0] * 0x1p-32, 0};
    // The order fast_two_sum needs holds unless w[0] is 0, and then the sum is exact anyway.
    f = fast_two_sum(f.hi, (double)w[1] * 0x1p-64);
    f.lo += (double)w[2] * 0x1p-96 + (double)w[3] * 0x1p-128;
    f = two_sum(f.hi, f.lo);
    const double pio2 = 0x1.921fb54442d18p+0, pio2_lo = 0x1.1a62633145c07p-54;
    DD p = two_prod(f.hi, pio2);
    p.lo += f.hi * pio2_lo + f.lo * pio2;
    p = fast_two_sum(p.hi, p.lo);
    *r = negative ? -p.hi : p.hi;
    *tail = negative ? -p.lo : p.lo;
    return n;
}

// x = n * pi/2 + (r + tail), |r| <= pi/4 (a little more at the limit);
// returns n mod 4 (4 for tiny x, whose sine is x).
static int reduce(double x, double* r, double* tail)
{
    if (RT(fabs)(x) < 0x1p-27) { // sin x = tan x = x, cos x = 1 to the last bit
        *r = x;
        *tail = 0;
        return 4;
    }
    if (RT(fabs)(x) <= 0x1.921fb54442d18p-1) {
        *r = x;
        *tail = 0;
        return 0;
    }
    // Below this limit n stays within 2^19, which the split constants further down are cut for.
    if (!(RT(fabs)(x) < 0x1p19 * 1.5707963267948966)) {
        int n = reduce_large(RT(fabs)(x), r, tail);
        if (x < 0) {
            *r = -*r;
            *tail = -*tail;
            // Negating x negates the quadrant too, modulo 4: 1 becomes 3, and 0 stays 0.
            n = (4 - n) & 3;
        }
        return n;
    }
    const double p1 = 0x1.921fb54400000p+0, p2 = 0x1.0b4611a600000p-34, p3 = 0x1.3198a2e037073p-69;
    // The nearest multiple of pi/2. x = 3 gives 1.91, so n = 2 and r = 3 - pi = -0.1416; sin then
    // takes case 2 and returns -sin(r) = 0.1411.
    double n = x87_rint(x * 0x1.45f306dc9c883p-1);
    double a = x - n * p1; // exact: n has at most 20 bits, p1 33
    // p1, p2 and p3 add up to pi/2. p2 also ends in zero bits, so n * p2 is exact. Near a multiple
    // of pi/2 the leading bits cancel, and these later parts supply the digits that remain.
    DD d = two_sum(a, -(n * p2));
    *r = d.hi;
    *tail = d.lo - n * p3;
    DD s = fast_two_sum(*r, *tail);
    *r = s.hi;
    *tail = s.lo;
    // Masking works for negative n as well: -1 & 3 is 3.
    return (int)((long long)n & 3);
}

double RT(sin)(double x)
{
    if (is_inf(x))
        errno = EDOM;
    // x - x turns an infinity into NaN and passes a NaN on.
    if (is_nan(x) || is_inf(x))
        return x - x;
    double r, tail;
    int q = reduce(x, &r, &tail);
    // sin(r + q * pi/2) runs through sin, cos, -sin, -cos as q goes from 0 to 3. The default is
    // reduce's 4, where returning x also preserves -0.0.
    switch (q) {
    case 0: return kernel_sin(r, tail);
    case 1: return kernel_cos(r, tail);
    case 2: return -kernel_sin(r, tail);
    case 3: return -kernel_cos(r, tail);
    default: return x;
    }
}

double RT(cos)(double x)
{
    if (is_inf(x))
        errno = EDOM;
    if (is_nan(x) || is_inf(x))
        return x - x;
    double r, tail;
    int q = reduce(x, &r, &tail);
    switch (q) {
    case 0: return kernel_cos(r, tail);
    case 1: return -kernel_sin(r, tail);
    case 2: return -kernel_cos(r, tail);
    case 3: return kernel_sin(r, tail);
    default: return 1.0;
    }
}

double RT(tan)(double x)
{
    if (is_inf(x))
        errno = EDOM;
    if (is_nan(x) || is_inf(x))
        return x - x;
    double r, tail;
    int q = reduce(x, &r, &tail);
    if (q == 4)
        return x;
    double s = kernel_sin(r, tail), c = kernel_cos(r, tail);
    // A quarter turn changes tan(r) into -cos(r)/sin(r). In quadrant 2 both signs flip and cancel,
    // so only the parity of q matters.
    return q & 1 ? -c / s : s / c;
}

// The compiler may merge a sin and a cos of one argument into sincos.
void RT(sincos)(double x, double* s, double* c)
{
    *s = RT(sin)(x);
    *c = RT(cos)(x);
}

void RT(sincosf)(float x, float* s, float* c)
{
    *s = (float)RT(sin)(x);
    *c = (float)RT(cos)(x);
}

float RT(sinf)(float x) { return (float)RT(sin)(x); }
float RT(cosf)(float x) { return (float)RT(cos)(x); }
float RT(tanf)(float x) { return (float)RT(tan)(x); }
long double RT(sinl)(long double x) { return x87_sinl(x); }
long double RT(cosl)(long double x) { return x87_cosl(x); }

// --- arc tangent ---

// atan(t) for |t| <= tan(pi/12) ~ 0.268 (series to t^31).
static double kernel_atan(double t)
{
    static const double c[] = {-1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9,  -1.0 / 11, 1.0 / 13,
                               -1.0 / 15, 1.0 / 17, -1.0 / 19, 1.0 / 21, -1.0 / 23, 1.0 / 25,
                               -1.0 / 27, 1.0 / 29, -1.0 / 31};
    double w = t * t;
    double p = 0;
    // Horner's rule from the t^31 term down; the leading t is added last, outside the polynomial,
    // to keep its full precision.
    for (int k = (int)(sizeof c / sizeof c[0]) - 1; k >= 0; k--)
        p = c[k] + w * p;
    return t + t * w * p;
}

double RT(atan)(double x)
{
    if (is_nan(x))
        return x;
    double a = RT(fabs)(x);
    double result;
    if (a < 0x1p-27)
        return x;
    // Here 1/a is below 2^-60, too small to change pi/2 as a double. Infinities end here too.
    if (a > 0x1p60) {
        result = 0x1.921fb54442d18p+0;
    } else {
        // Uses atan(a) = pi/2 - atan(1/a) to bring t down to at most 1. For a = 2, t = 0.5 is
        // reduced again to -0.0600, giving pi/6 - 0.0600 = 0.4636, and pi/2 less that is 1.1071.
        int invert = a > 1;
        double t = invert ? 1 / a : a;
        double base = 0, base_lo = 0;
        if (t > 0.2679491924311227) { // atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3))
            const double sqrt3 = 1.7320508075688772;
            t = (t * sqrt3 - 1) / (t + sqrt3);
            base = 0x1.0c152382d7366p-1;
            base_lo = -0x1.ee6913347c2a6p-55;
        }
        result = base + (base_lo + kernel_atan(t));
        if (invert)
            result = 0x1.921fb54442d18p+0 + (0x1.1a62633145c07p-54 - result);
    }
    return x < 0 ? -result : result;
}

double RT(atan2)(double y, double x)
{
    if (is_nan(x) || is_nan(y))
        return x + y;
    const double pi = 0x1.921fb54442d18p+1, pi_lo = 0x1.1a62633145c07p-53;
    // Sign bits are read instead of comparing with zero because -0.0 counts as negative here:
    // atan2(0.0, -0.0) is pi. The branches work out the angle for |y|, and y's sign is applied at
    // the end.
    int y_negative = (int)(bits_of(y) >> 63), x_negative = (int)(bits_of(x) >> 63);
    double result;
    if (y == 0) {
        result = x_negative ? pi : 0;
    } else if (x == 0) {
        result = pi / 2;
    } else if (is_inf(x)) {
        result = is_inf(y) ? (x_negative ? 3 * pi / 4 : pi / 4) : (x_negative ? pi : 0);
    } else if (is_inf(y)) {
        result = pi / 2;
    } else {
        // The quotient may overflow to infinity or underflow to 0; atan then gives pi/2 or 0, the
        // proper limits.
        result = RT(atan)(RT(fabs)(y / x));
        if (x_negative)
            result = pi + (pi_lo - result);
    }
    return y_negative ? -result : result;
}

double RT(asin)(double x)
{
    if (RT(fabs)(x) > 1) {
        errno = EDOM;
        return (x - x) / (x - x);
    }
    // (1 - x) * (1 + x) keeps digits near |x| = 1 that 1 - x * x would lose to cancellation. It
    // cannot be negative here, so sqrt leaves errno alone. A NaN passes the range test and comes
    // out through atan2.
    return RT(atan2)(x, RT(sqrt)((1 - x) * (1 + x)));
}

double RT(acos)(double x)
{
    if (RT(fabs)(x) > 1) {
        errno = EDOM;
        return (x - x) / (x - x);
    }
    // With the sine as y and x as x, atan2 covers 0 to pi directly: acos(-1) is atan2(0, -1) = pi.
    return RT(atan2)(RT(sqrt)((1 - x) * (1 + x)), x);
}

float RT(atanf)(float x) { return (float)RT(atan)(x); }
float RT(atan2f)(float y, float x) { return (float)RT(atan2)(y, x); }
float RT(asinf)(float x) { return (float)RT(asin)(x); }
float RT(acosf)(float x) { return (float)RT(acos)(x); }

// --- exponentials ---

// e^(g + g_lo) for |g| <= 0.35 (Taylor series to g^16).
static double kernel_exp(double g, double g_lo)
{
    // 1/k! for k = 2..16
    static const double c[] = {1.0 / 2,          1.0 / 6,           1.0 / 24,           1.0 / 120,
                               1.0 / 720,        1.0 / 5040,        1.0 / 40320,        1.0 / 362880,
                               1.0 / 3628800,    1.0 / 39916800,    1.0 / 479001600,    1.0 / 6227020800,
                               1.0 / 87178291200, 1.0 / 1307674368000, 1.0 / 20922789888000};
    double p = 0;
    for (int k = (int)(sizeof c / sizeof c[0]) - 1; k >= 0; k--)
        p = c[k] + g * p; // e^g - 1 - g = g^2 * p
    // g_lo contributes g_lo * e^g, with e^g taken as 1 + g. Adding 1 last leaves one rounding that
    // matters.
    return 1 + (g + (g_lo + g_lo * g + g * g * p));
}

// 2^(n + f + f_lo) for |f| <= 0.5 + a little.
static double scaled_exp2(double n, double f, double f_lo)
{
    const double ln2 = 0x1.62e42fefa39efp-1, ln2_lo = 0x1.abc9e3b39803fp-56;
    // 2^f is e^(f * ln2). The product is kept in two parts because its rounding error would appear
    // directly as a relative error of the result.
    DD g = two_prod(f, ln2);
    g.lo += f * ln2_lo + f_lo * ln2;
    DD s = fast_two_sum(g.hi, g.lo);
    return x87_scale(kernel_exp(s.hi, s.lo), n);
}

// Sets errno on overflow and on underflow to zero; a subnormal result passes without it.
static double range_result(double r)
{
    if (r == 0 || is_inf(r))
        errno = ERANGE;
    return r;
}

double RT(exp2)(double x)
{
    if (is_nan(x))
        return x;
    if (x >= 1024)
        return range_result(HUGE_VAL);
    // 2^-1080 is far below the smallest subnormal, 2^-1074. Arguments just above this cutoff may
    // still scale to zero, which range_result reports.
    if (x < -1080)
        return range_result(0.0);
    double n = x87_rint(x);
    // x - n is exact, so there is no low part. x = 1023.9 gives n = 1024 and f near -0.1: 0.933 *
    // 2^1024 fits in a double although 2^1024 does not, so n must be applied as a scale, not as a
    // factor.
    return range_result(scaled_exp2(n, x - n, 0));
}

double RT(exp)(double x)
{
    if (is_nan(x))
        return x;
    if (x > 709.8)
        return range_result(HUGE_VAL);
    if (x < -745.2)
        return range_result(0.0);
    const double ln2_hi = 0x1.62e42fefa3800p-1, ln2_lo = 0x1.ef35793c76730p-45;
    // Writes e^x as 2^n * e^r with r at most about ln2/2. x = 1 gives n = 1 and r = 0.3069, and 2
    // * e^0.3069 is 2.71828.
    double n = x87_rint(x * 0x1.71547652b82fep+0);
    double r = x - n * ln2_hi; // exact: n has at most 11 bits, ln2_hi 42
    DD d = two_sum(r, -(n * ln2_lo));
    return range_result(x87_scale(kernel_exp(d.hi, d.lo), n));
}

float RT(expf)(float x) { return (float)RT(exp)(x); }
float RT(exp2f)(float x) { return (float)RT(exp2)(x); }

// --- logarithms ---

// log(x) for finite x > 0 as k * ln2 + (m_hi + m_lo), m_hi + m_lo = log(m)
// for x = m * 2^k, m in [sqrt(1/2), sqrt(2)).
static void log_parts(double x, int* k, DD* lm)
{
    int e = exponent_of(x);
    int extra = 0;
    if (e == -1023) {
        x *= 0x1p64;
        extra = 64;
        e = exponent_of(x);
    }
    double m = from_bits((bits_of(x) & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    // Centres m on 1, so that an x just below 1 gets k = 0 and log(m) need not cancel against k *
    // ln2. x = 3 starts as 1.5 * 2^1 and becomes 0.75 * 2^2: 1.3863 - 0.2877 = 1.0986.
    if (m > 1.4142135623730951) {
        m *= 0.5;
        e++;
    }
    *k = e - extra;
    double u = m - 1; // exact
    DD v = two_sum(m, 1.0);
    double s = u / v.hi;
    DD p = two_prod(s, v.hi);
    // What the division left over, u - s * (m + 1), divided by m + 1: the low part of s.
    double s_lo = (((u - p.hi) - p.lo) - s * v.lo) / v.hi;
    // log(m) = 2 atanh(s) = 2s + 2s^3/3 + 2s^5/5 + ...
    static const double c[] = {2.0 / 3,  2.0 / 5,  2.0 / 7,  2.0 / 9,  2.0 / 11, 2.0 / 13,
                               2.0 / 15, 2.0 / 17, 2.0 / 19, 2.0 / 21, 2.0 / 23, 2.0 / 25};
    double w = s * s;
    double t = 0;
    for (int j = (int)(sizeof c / sizeof c[0]) - 1; j >= 0; j--)
        t = c[j] + w * t;
    t *= s * w;
    *lm = fast_two_sum(2 * s, 2 * s_lo + t);
}

// Settles the arguments that log_parts cannot take. With *done set the return value is the final
// answer; otherwise it is to be ignored. -0.0 is not below 0, so it counts as zero.
static double log_domain(double x, int* done)
{
    *done = 1;
    if (is_nan(x))
        return x;
    if (x < 0) {
        errno = EDOM;
        return (x - x) / (x - x);
    }
    if (x == 0) {
        errno = ERANGE;
        return -HUGE_VAL;
    }
    if (is_inf(x))
        return x;
    *done = 0;
    return 0;
}

double RT(log)(double x)
{
    int done;
    double special = log_domain(x, &done);
    if (done)
        return special;
    int k;
    DD lm;
    log_parts(x, &k, &lm);
    const double ln2_hi = 0x1.62e42fefa3800p-1, ln2_lo = 0x1.ef35793c76730p-45;
    // two_sum rather than fast_two_sum, since with k = 0 the first term is the smaller one.
    DD a = two_sum(k * ln2_hi, lm.hi); // k * ln2_hi exact: k has at most 11 bits
    return a.hi + (a.lo + lm.lo + k * ln2_lo);
}

// log2(x) as a double-double.
static DD log2_dd(double x)
{
    int k;
    DD lm;
    log_parts(x, &k, &lm);
    const double inv_ln2 = 0x1.71547652b82fep+0, inv_ln2_lo = 0x1.777d0ffda0d24p-56;
    DD p = two_prod(lm.hi, inv_ln2);
    p.lo += lm.hi * inv_ln2_lo + lm.lo * inv_ln2;
    DD a = two_sum((double)k, p.hi);
    return fast_two_sum(a.hi, a.lo + p.lo);
}

double RT(log2)(double x)
{
    int done;
    double special = log_domain(x, &done);
    if (done)
        return special;
    // A power of two has m = 1, so lm is zero and the result is exactly k: log2(8) is 3.
    DD l = log2_dd(x);
    return l.hi + l.lo;
}

double RT(log10)(double x)
{
    int done;
    double special = log_domain(x, &done);
    if (done)
        return special;
    int k;
    DD lm;
    log_parts(x, &k, &lm);
    const double inv_ln10 = 0x1.bcb7b1526e50ep-2, inv_ln10_lo = 0x1.95355baaafad3p-57;
    const double log10_2 = 0x1.34413509f79ffp-2, log10_2_lo = -0x1.9dc1da994fd21p-59;
    DD p = two_prod(lm.hi, inv_ln10);
    p.lo += lm.hi * inv_ln10_lo + lm.lo * inv_ln10;
    // log10_2 uses all its bits, so unlike k * ln2_hi in log this product is not exact and its
    // error has to be carried along.
    DD q = two_prod((double)k, log10_2);
    q.lo += k * log10_2_lo;
    DD a = two_sum(q.hi, p.hi);
    return a.hi + (a.lo + q.lo + p.lo);
}

float RT(logf)(float x) { return (float)RT(log)(x); }
float RT(log2f)(float x) { return (float)RT(log2)(x); }
float RT(log10f)(float x) { return (float)RT(log10)(x); }

// --- power ---

// 0: y is not an integer, 1: odd integer, 2: even integer.
static int integer_kind(double y)
{
    if (RT(trunc)(y) != y)
        return 0;
    // From 2^53 up every double is an even integer; infinities count as even here too.
    if (RT(fabs)(y) >= 0x1p53)
        return 2;
    return RT(fmod)(y, 2.0) != 0 ? 1 : 2;
}

double RT(pow)(double x, double y)
{
    // Has to precede the NaN test: pow(NaN, 0) and pow(1, NaN) are 1.
    if (y == 0 || x == 1)
        return 1;
    if (is_nan(x) || is_nan(y))
        return x + y;
    int kind = integer_kind(y);
    int negative_result = 0;
    // The sign bit is checked as well because -0.0 with an odd y gives a negative result. From
    // here on x is the magnitude: pow(-2, 3) computes 8 and negates it at the end.
    if (x < 0 || (x == 0 && bits_of(x) >> 63)) {
        if (!is_inf(x) && x != 0 && kind == 0) {
            errno = EDOM;
            return (x - x) / (x - x);
        }
        negative_result = kind == 1;
        x = -x;
    }
    double r;
    if (x == 0) {
        if (y < 0) {
            errno = ERANGE;
            r = HUGE_VAL;
        } else {
            r = 0;
        }
    } else if (is_inf(y)) {
        // The result is infinite when a base above 1 meets +infinity or one below 1 meets
        // -infinity, otherwise 0. x is 1 here only if it came in as -1.
        r = x == 1 ? 1 : ((x > 1) == (y > 0) ? HUGE_VAL : 0);
        negative_result = 0;
    } else if (is_inf(x)) {
        r = y > 0 ? HUGE_VAL : 0;
    } else {
        // Multiplying by y magnifies any error in the logarithm, and a product near 1024 uses up
        // ten bits for its integer part, so a single double would not leave enough for the
        // fraction.
        DD l = log2_dd(x);
        DD w = two_prod(y, l.hi);
        w.lo += y * l.lo;
        // Only w.hi is tested. A y so large that two_prod's split overflows leaves w.lo NaN, but
        // since x is not 1 the product is then far outside the range and one of these two branches
        // returns before w.lo is used.
        if (w.hi >= 1024) {
            r = range_result(HUGE_VAL);
        } else if (w.hi < -1080) {
            r = range_result(0.0);
        } else {
            // pow(10, 2) has w = 6.6439, so n = 7 and f = -0.3561; 2^f = 0.78125 scaled by 2^7 is
            // 100.
            double n = x87_rint(w.hi);
            DD f = fast_two_sum(w.hi - n, w.lo); // w.hi - n is exact
            r = range_result(scaled_exp2(n, f.hi, f.lo));
        }
    }
    return negative_result ? -r : r;
}

float RT(powf)(float x, float y) { return (float)RT(pow)(x, y); }
