// Math functions against the host's libm: exact where the operation is
// exact or correctly rounded, ulp bounds elsewhere, and the float forms
// (computed through double) equal to the host's float results.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "native_names.h"

namespace {

// Compares the dosrt_ math functions with the host's on chosen hard values and on random arguments
// from fixed seeds. Doubles are mapped to integers in numeric order, so that their distance in
// ulps is a subtraction; floats are compared bit by bit. One-argument transcendental functions run
// from a table that gives their host counterparts, range and permitted error, while sincos, atan2,
// pow and very large arguments have tests of their own. A double function may differ by its bound,
// but a float function must equal the host's double result rounded to float.
int64_t ordered(double v)
{
    int64_t b;
    std::memcpy(&b, &v, sizeof b);
    // Bit patterns of positive doubles already rise with the value, but negative ones run the
    // other way, so their magnitude is negated. That gives one unbroken scale: -5e-324 is -2, -0
    // is -1, +0 is 0 and 5e-324 is 1.
    return b < 0 ? -(b & INT64_MAX) - 1 : b; // -0 and +0 one apart
}

// Distance in units in the last place; NaNs agree with NaNs only.
int64_t ulps(double a, double b)
{
    // INT64_MAX is above any bound used here, so a NaN on one side only fails the check.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    // Zeros of opposite sign come out 1 apart, so a required distance of 0 also checks the sign of
    // a zero.
    int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// Stricter than ==, because +0 and -0 differ, and looser in one point, because any two NaNs match
// whatever their payload.
bool same_float(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

double random_double(std::mt19937_64& random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

// Any double bit pattern.
double random_bits(std::mt19937_64& random)
{
    // Uniform bits spread the exponent evenly, so tiny and huge magnitudes are equally common,
    // with subnormals, infinities and NaNs among them.
    uint64_t b = random();
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The ties tell the rounding functions apart: round(2.5) is 3, nearbyint(2.5) is 2.
// 0.49999999999999994 is the double just below 0.5, where adding 0.5 and taking the floor wrongly
// gives 1. 4503599627370495.5 lies just under 2^52, the last place where a double has a fraction,
// and 4503599627370497 just above it.
const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                           -0.49999999999999994, 4503599627370495.5, 4503599627370497.0, 1e300, -1e300,
                           5e-324, -5e-324, 2.2250738585072014e-308, DBL_MAX, HUGE_VAL, -HUGE_VAL, NAN};

TEST(DosMath, ExactOperations)
{
    std::mt19937_64 random(1);
    for (int i = 0; i < 200000; i++) {
        // The specials go first. After them odd rounds take raw bit patterns and even rounds
        // values within a million, where there is a fraction to round.
        double x = i < static_cast<int>(std::size(specials)) ? specials[i]
                   : i % 2 ? random_bits(random) : random_double(random, -1e6, 1e6);
        ASSERT_EQ(ulps(dosrt_floor(x), std::floor(x)), 0) << x;
        ASSERT_EQ(ulps(dosrt_ceil(x), std::ceil(x)), 0) << x;
        ASSERT_EQ(ulps(dosrt_trunc(x), std::trunc(x)), 0) << x;
        ASSERT_EQ(ulps(dosrt_round(x), std::round(x)), 0) << x;
        ASSERT_EQ(ulps(dosrt_nearbyint(x), std::nearbyint(x)), 0) << x;
        ASSERT_EQ(ulps(dosrt_fabs(x), std::fabs(x)), 0) << x;
        ASSERT_EQ(ulps(dosrt_sqrt(x), std::sqrt(x)), 0) << x;
        int e1 = 0, e2 = 0;
        ASSERT_EQ(ulps(dosrt_frexp(x, &e1), std::frexp(x, &e2)), 0) << x;
        // For infinities and NaNs the exponent that frexp stores is unspecified, so it is compared
        // for finite values only.
        if (std::isfinite(x)) {
            ASSERT_EQ(e1, e2) << x;
        }
        // Gives -1100 to 1099, enough to push ordinary values into overflow, into the subnormals
        // and down to zero.
        int n = static_cast<int>(random() % 2200) - 1100;
        ASSERT_EQ(ulps(dosrt_ldexp(x, n), std::ldexp(x, n)), 0) << x << " " << n;
        // Raw bits often put x and y hundreds of powers of two apart, which makes the remainder a
        // long reduction.
        double y = i % 3 ? random_bits(random) : random_double(random, -100, 100);
        ASSERT_EQ(ulps(dosrt_fmod(x, y), std::fmod(x, y)), 0) << x << " " << y;
        double ip1, ip2;
        ASSERT_EQ(ulps(dosrt_modf(x, &ip1), std::modf(x, &ip2)), 0) << x;
        // The integer part keeps the sign even when it is zero: modf(-0.5) stores -0.
        ASSERT_EQ(ulps(ip1, ip2), 0) << x;
        float f = static_cast<float>(x);
        ASSERT_TRUE(same_float(dosrt_sqrtf(f), std::sqrt(f))) << f;
        ASSERT_TRUE(same_float(dosrt_nearbyintf(f), std::nearbyint(f))) << f;
        ASSERT_TRUE(same_float(dosrt_floorf(f), std::floor(f))) << f;
        // Beyond the range of long the result is unspecified. The comparison is false for a NaN,
        // so that is skipped too.
        if (std::fabs(x) < 1e15) {
            ASSERT_EQ(dosrt_lround(x), std::lround(x)) << x;
            ASSERT_EQ(dosrt_lrint(x), std::lrint(x)) << x;
        }
    }
    // volatile keeps the compiler from working out the square root at build time.
    volatile long double two = 2.0L;
    EXPECT_EQ(dosrt_sqrtl(two), std::sqrt(two));
}

// One row of the table. The bound applies to the double form only; the float form is held to the
// host's double result, and its distance from host_f is merely counted.
struct Unary {
    const char* name;
    double (*ours)(double);
    double (*host)(double);
    float (*ours_f)(float);
    float (*host_f)(float);
    double low, high;
    int64_t bound; // ulps
};

// The std functions are overloaded, so these wrappers give the table plain functions to point at.
// The float ones pick the host's float overloads.
float host_sinf(float x) { return std::sin(x); }
float host_cosf(float x) { return std::cos(x); }
float host_tanf(float x) { return std::tan(x); }
float host_atanf(float x) { return std::atan(x); }
float host_asinf(float x) { return std::asin(x); }
float host_acosf(float x) { return std::acos(x); }
float host_expf(float x) { return std::exp(x); }
float host_exp2f(float x) { return std::exp2(x); }
float host_logf(float x) { return std::log(x); }
float host_log2f(float x) { return std::log2(x); }
float host_log10f(float x) { return std::log10(x); }
double host_sin(double x) { return std::sin(x); }
double host_cos(double x) { return std::cos(x); }
double host_tan(double x) { return std::tan(x); }
double host_atan(double x) { return std::atan(x); }
double host_asin(double x) { return std::asin(x); }
double host_acos(double x) { return std::acos(x); }
double host_exp(double x) { return std::exp(x); }
double host_exp2(double x) { return std::exp2(x); }
double host_log(double x) { return std::log(x); }
double host_log2(double x) { return std::log2(x); }
double host_log10(double x) { return std::log10(x); }

// Ranges stop where results do: exp overflows just above 709 and nearly vanishes at -745, exp2
// runs from the smallest subnormal at -1074 to 2^1023, and asin and acos end at -1 and 1. The
// logarithms start at 0, whose result is minus infinity.
const Unary unaries[] = {
    {"sin", dosrt_sin, host_sin, dosrt_sinf, host_sinf, -800000, 800000, 1},
    {"cos", dosrt_cos, host_cos, dosrt_cosf, host_cosf, -800000, 800000, 1},
    {"tan", dosrt_tan, host_tan, dosrt_tanf, host_tanf, -1000, 1000, 2},
    {"atan", dosrt_atan, host_atan, dosrt_atanf, host_atanf, -50, 50, 2},
    {"asin", dosrt_asin, host_asin, dosrt_asinf, host_asinf, -1, 1, 3},
    {"acos", dosrt_acos, host_acos, dosrt_acosf, host_acosf, -1, 1, 3},
    {"exp", dosrt_exp, host_exp, dosrt_expf, host_expf, -745, 709, 1},
    {"exp2", dosrt_exp2, host_exp2, dosrt_exp2f, host_exp2f, -1074, 1023, 1},
    {"log", dosrt_log, host_log, dosrt_logf, host_logf, 0, 1e300, 1},
    {"log2", dosrt_log2, host_log2, dosrt_log2f, host_log2f, 0, 1e300, 1},
    // glibc's log10 itself errs by up to 2 ulps (ours is then the closer one)
    {"log10", dosrt_log10, host_log10, dosrt_log10f, host_log10f, 0, 1e300, 2},
};

// A double within the function's range: uniform, near the small end
// (log-uniform), or the specials.
double sample(std::mt19937_64& random, const Unary& u, int i)
{
    // A finite special outside the range becomes its lower end, so asin gets -1 instead of 2.5.
    // Infinities and NaN pass through, since their results must agree as well.
    if (i < static_cast<int>(std::size(specials)))
        return std::isfinite(specials[i]) && (specials[i] < u.low || specials[i] > u.high) ? u.low : specials[i];
    switch (i % 3) {
    case 0: return random_double(random, u.low, u.high);
    case 1: {
        // The scale is 2 to a uniform power, from 2^-30 up to the size of u.high, so small
        // arguments are sampled as densely as large ones. For asin it ends at 1, and for log near
        // 2^996.
        double scale = std::exp2(random_double(random, -30, std::log2(std::max(std::fabs(u.high), 1.0))));
        double v = random_double(random, 0, 1) * scale;
        return u.low < 0 && random() % 2 ? -v : v;
    }
    // The stretch around zero, cut to the function's range: -4 to 4 for sin, -1 to 1 for asin, 0
    // to 4 for log.
    default: return random_double(random, std::max(u.low, -4.0), std::min(u.high, 4.0));
    }
}

TEST(DosMath, TranscendentalsWithinBound)
{
    std::mt19937_64 random(2);
    for (const Unary& u : unaries) {
        int64_t worst = 0;
        int float_mismatches = 0, samples = 100000;
        for (int i = 0; i < samples; i++) {
            double x = sample(random, u, i);
            int64_t d = ulps(u.ours(x), u.host(x));
            worst = std::max(worst, d);
            ASSERT_LE(d, u.bound) << u.name << "(" << std::hexfloat << x << ") = " << u.ours(x) << ", host "
                                  << u.host(x);
            // The float forms round the double result: they match the host's
            // double result rounded to float (unless the true value lay
            // within a double ulp of a float halfway point).
            float f = static_cast<float>(x);
            float ours_f = u.ours_f(f);
            // Widening f to double is exact, so both sides start from the same argument.
            ASSERT_TRUE(same_float(ours_f, static_cast<float>(u.host(f))))
                << u.name << "f(" << std::hexfloat << f << ") = " << ours_f;
            // glibc's own float functions are not correctly rounded: counted, not required.
            if (!same_float(ours_f, u.host_f(f)))
                float_mismatches++;
        }
        // Stored in the test report, so a loss of accuracy can be seen even while it stays within
        // the bound.
        RecordProperty(std::string("worst_ulps_") + u.name, static_cast<int>(worst));
        RecordProperty(std::string("host_float_differs_") + u.name, float_mismatches);
    }
}

// Beyond 2^19 * pi/2 the reduction works with the bits of 2/pi: every
// double up to the largest.
TEST(DosMath, LargeArgumentsReduceExactly)
{
    std::mt19937_64 random(12);
    const double cases[] = {1e6, -1e6, 1e22, 0x1.fffffffffffffp1023, -0x1.fffffffffffffp1023, 0x1p1023};
    for (double x : cases) {
        EXPECT_LE(ulps(dosrt_sin(x), std::sin(x)), 1) << x;
        EXPECT_LE(ulps(dosrt_cos(x), std::cos(x)), 1) << x;
    }
    // The double closest to a multiple of pi/2 (x - n pi/2 ~ 2^-61): its
    // cosine, correctly rounded (from a 3000-bit pi), where glibc's is 8 ulps off.
    volatile double hardest = 6381956970095103.0 * 0x1p797;
    EXPECT_EQ(dosrt_cos(hardest), -0x1.14ae72e6ba22fp-61);
    // With a cosine near 2^-61 the sine falls short of 1 by only about 2^-123, far less than half
    // an ulp, so it rounds to exactly 1.
    EXPECT_EQ(dosrt_sin(hardest), 1.0);
    for (int i = 0; i < 100000; i++) {
        // Exponents run from 20 to 1023. The smallest value, 2^20 or 1048576, is already past 2^19
        // * pi/2, about 823550, so no sample takes the shorter reduction.
        double x = std::ldexp(random_double(random, 1, 2), static_cast<int>(random() % 1004) + 20);
        if (random() % 2)
            x = -x;
        ASSERT_LE(ulps(dosrt_sin(x), std::sin(x)), 1) << std::hexfloat << x;
        ASSERT_LE(ulps(dosrt_cos(x), std::cos(x)), 1) << std::hexfloat << x;
        ASSERT_LE(ulps(dosrt_tan(x), std::tan(x)), 2) << std::hexfloat << x;
        // The same for floats: exponents from 20 to 126 stay below the largest float.
        float f = static_cast<float>(std::ldexp(random_double(random, 1, 2), static_cast<int>(random() % 107) + 20));
        // double{f} selects the host's double sine, whose result is then rounded to float once.
        ASSERT_TRUE(same_float(dosrt_sinf(f), static_cast<float>(std::sin(double{f})))) << f;
    }
}

TEST(DosMath, SincosIsSinAndCos)
{
    for (double x : {0.0, -0.0, 0.5, -2.0, 100.0, 1e6}) {
        double s, c;
        dosrt_sincos(x, &s, &c);
        // No ulp is allowed here: the pair must give the same bits as the separate functions,
        // including -0 for the sine of -0.
        EXPECT_EQ(ulps(s, dosrt_sin(x)), 0);
        EXPECT_EQ(ulps(c, dosrt_cos(x)), 0);
        float sf, cf;
        dosrt_sincosf(static_cast<float>(x), &sf, &cf);
        EXPECT_TRUE(same_float(sf, dosrt_sinf(static_cast<float>(x))));
        EXPECT_TRUE(same_float(cf, dosrt_cosf(static_cast<float>(x))));
    }
}

TEST(DosMath, Atan2Quadrants)
{
    const double values[] = {0.0, -0.0, 1.0, -1.0, 3.5, -2.25, 1e-300, HUGE_VAL, -HUGE_VAL, NAN};
    // The 100 pairs cover the cases that hang on the sign of a zero or on infinities: atan2(0, -0)
    // is pi, while atan2(0, 0) is 0.
    for (double y : values)
        for (double x : values)
            EXPECT_LE(ulps(dosrt_atan2(y, x), std::atan2(y, x)), 2) << y << ", " << x;
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000; i++) {
        double y = random_double(random, -100, 100), x = random_double(random, -100, 100);
        ASSERT_LE(ulps(dosrt_atan2(y, x), std::atan2(y, x)), 2) << y << ", " << x;
    }
}

TEST(DosMath, Pow)
{
    const double values[] = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, 3.0, -3.0, 1e10, 1e-10, HUGE_VAL, -HUGE_VAL, NAN};
    // The 196 pairs include the cases with fixed answers, such as pow(1, NaN) and pow(NaN, 0),
    // which are both 1.
    for (double x : values)
        for (double y : values)
            EXPECT_LE(ulps(dosrt_pow(x, y), std::pow(x, y)), 1) << x << " ^ " << y;
    std::mt19937_64 random(4);
    int float_mismatches = 0;
    for (int i = 0; i < 200000; i++) {
        // The largest power here is near 100^60, or 1e120, well inside a double's range.
        double x = random_double(random, 0, 100), y = random_double(random, -60, 60);
        ASSERT_LE(ulps(dosrt_pow(x, y), std::pow(x, y)), 2) << std::hexfloat << x << " ^ " << y;
        // libmpg123's tables: powers of two and of ten
        double k = static_cast<double>(random() % 400);
        // k runs from 0 to 399, so the exponents go from 0 to -99.75 in quarters here and from -5
        // to 4.975 on the next line.
        ASSERT_LE(ulps(dosrt_pow(2.0, -0.25 * k), std::pow(2.0, -0.25 * k)), 1) << k;
        ASSERT_LE(ulps(dosrt_pow(10.0, k / 40 - 5), std::pow(10.0, k / 40 - 5)), 1) << k;
        ASSERT_TRUE(same_float(static_cast<float>(dosrt_pow(2.0, -0.25 * k)),
                               static_cast<float>(std::pow(2.0, -0.25 * k)))) << k;
        // Dividing y by 4 limits the exponent to 15, and 100^15 is 1e30, which a float can hold.
        float fx = static_cast<float>(x), fy = static_cast<float>(y / 4);
        ASSERT_TRUE(same_float(dosrt_powf(fx, fy), static_cast<float>(std::pow(double{fx}, double{fy}))));
        if (!same_float(dosrt_powf(fx, fy), std::pow(fx, fy)))
            float_mismatches++;
    }
    RecordProperty("host_float_differs_pow", float_mismatches);
    // A negative base with a fractional exponent has no real result, hence NaN.
    EXPECT_TRUE(std::isnan(dosrt_pow(-8.0, 1.0 / 3)));
    EXPECT_EQ(dosrt_pow(-2.0, 3.0), -8.0);
    // Doubles this large are even integers, so the sign is lost and the overflow goes to plus
    // infinity.
    EXPECT_EQ(dosrt_pow(-2.0, 1e300), HUGE_VAL);
}

} // namespace
