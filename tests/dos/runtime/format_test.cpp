// printf formatting against the host's snprintf.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "native_names.h"

namespace {

// Arguments are taken by value, so string literals arrive as const char*. The result ends at the
// first NUL in the buffer, and output beyond 2047 characters would be cut; the longest asked for
// here is the 1076 characters of %.1074f.
template <typename... Args>
std::string host(const char* format, Args... args)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

template <typename... Args>
std::string ours(const char* format, Args... args)
{
    char buffer[2048];
    dosrt_snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The arguments are expanded twice, once for each formatter, so they must have no side effects: a
// random draw has to be stored in a variable first. At least one argument must follow the format.
#define EXPECT_SAME(format, ...) EXPECT_EQ(ours(format, __VA_ARGS__), host(format, __VA_ARGS__)) << format

TEST(DosFormat, Integers)
{
    // Zero is a case of its own: %.0d prints nothing for it, while %#.0o still prints 0. With %c
    // it writes a NUL, so the compared string ends there.
    const int ints[] = {0, 1, -1, 7, 42, -42, 12345, INT32_MAX, INT32_MIN};
    const char* formats[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%-8.3d|",
                             "%.0d", "%+05d", "%x", "%X", "%#x", "%#X", "%08x", "%#010x", "%o", "%#o",
                             "%u", "%.0u", "%#.0o", "%c", "%-3c|", "%3c"};
    for (const char* f : formats)
        for (int v : ints)
            EXPECT_SAME(f, v);
}

TEST(DosFormat, Lengths)
{
    EXPECT_SAME("%ld %lu %lx", -123456789L, 4000000000UL, 0xDEADBEEFUL);
    EXPECT_SAME("%lld %llu %llx", INT64_MIN, UINT64_MAX, 0x123456789ABCDEFULL);
    EXPECT_SAME("%zu %zd", sizeof(double), static_cast<ptrdiff_t>(-5));
    // The values don't fit their lengths on purpose, so the formatter must narrow them: 70000
    // becomes 4464 as a short and 300 becomes 44 as a char.
    EXPECT_SAME("%hd %hu %hhd %hhu", 70000, 70000, 300, 300);
    EXPECT_SAME("%jd %td", INT64_MAX, static_cast<ptrdiff_t>(-9));
}

TEST(DosFormat, StringsPointersPercent)
{
    EXPECT_SAME("[%s] [%10s] [%-10s] [%.2s] [%10.2s]", "hello", "hello", "hello", "hello", "hello");
    EXPECT_SAME("%s", "");
    EXPECT_SAME("%p %p", static_cast<void*>(nullptr), reinterpret_cast<void*>(0x1234abcd));
    EXPECT_SAME("100%% %c%c", 'o', 'k');
    // Each star takes an int ahead of its value, width before precision: the last conversion reads
    // 12, 3, then 2.5e-7, and pads 2.500e-07 with three blanks.
    EXPECT_SAME("%*d|%-*d|%.*f|%*.*e", 6, 42, 6, 42, 2, 3.14159, 12, 3, 2.5e-7);
    // Checked against fixed text, not the host, since the standard doesn't define %s of a null
    // pointer. A precision too small for "(null)" prints nothing, not a part of it.
    EXPECT_EQ(ours("%s|%.3s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)), "(null)|");
    int before = 0, after = 0;
    char a[64], b[64];
    // %n prints nothing and stores the number of characters produced so far: 2 after "ab", 4 after
    // "cd".
    dosrt_snprintf(a, sizeof a, "ab%ncd%n", &before, &after);
    EXPECT_STREQ(a, "abcd");
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 4);
    (void)b;
}

TEST(DosFormat, TruncationAndCount)
{
    char small[5];
    // The return value is the full length, 9 for "12345-abc", though only four characters and the
    // terminator fit. A null buffer of size 0 just measures.
    EXPECT_EQ(dosrt_snprintf(small, sizeof small, "%d-%s", 12345, "abc"), 9);
    EXPECT_STREQ(small, "1234");
    EXPECT_EQ(dosrt_snprintf(nullptr, 0, "%f", 1.5), 8);
}

TEST(DosFormat, FloatTable)
{
    // Several values sit where rounding changes the form: under %.3g, 0.000099995 rounds up to
    // 1.00e-04, whose exponent is just large enough for fixed notation, so 0.0001 is expected.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, 0.125, 0.375, 1e-5, 123456.789, 1e15, 1e16,
                             1e21, 1e22, 1e-300, 5e-324, 2.2250738585072014e-308, DBL_MAX, 9.999999,
                             0.000099995, 99.995, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 314.15926535, 1e100,
                             4.35, 0.045, 1.005, 255.5, 1234567.5, HUGE_VAL, -HUGE_VAL, NAN, 9.5, 10.5,
                             999999.5, 0.00001234, 123e-7};
    const char* formats[] = {"%f", "%.0f", "%.1f", "%.2f", "%.3f", "%.10f", "%.20f", "%10.3f", "%-10.3f|",
                             "%+f", "% f", "%010.2f", "%#.0f", "%e", "%.0e", "%.3e", "%.16e", "%E", "%+.2e",
                             "%012.3e", "%#.0e", "%g", "%.0g", "%.1g", "%.3g", "%.10g", "%.17g", "%G",
                             "%#g", "%#.3g", "%10g", "%-10g|", "%010g", "%F", "%.40f"};
    for (const char* f : formats)
        for (double v : values) {
            std::string want = host(f, v);
            // glibc drops the zeros of %#g when rounding carries into a new
            // digit ("1.e+06" for 999999.5); the standard keeps them.
            if (std::strchr(f, '#') && std::strchr(f, 'g') && want.find(".e") != std::string::npos)
                continue;
            EXPECT_EQ(ours(f, v), want) << f << " of " << v;
        }
    // The case skipped above is pinned to the standard's text: rounding to six digits gives
    // exponent 6, which selects the exponent form, and # keeps the five zeros.
    EXPECT_EQ(ours("%#g", 999999.5), "1.00000e+06");
}

// Random doubles of every magnitude, in the conversions that show all digits.
TEST(DosFormat, FloatRandom)
{
    std::mt19937_64 random(20261225);
    const char* formats[] = {"%.17g", "%.25e", "%.3f", "%.0f", "%g", "%.15g", "%.6e"};
    for (int i = 0; i < 20000; i++) {
        // Random bits spread the exponents evenly over the whole range, and now and then give an
        // infinity or a NaN. The fixed seed repeats the same values on each run.
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        for (const char* f : formats) {
            std::string want = host(f, v), got = ours(f, v);
            ASSERT_EQ(got, want) << f << " of " << std::hexfloat << v;
        }
    }
}

// The exact value of a double decides its rounding: ties exactly at a
// half round to even, values just beside one round away from it.
TEST(DosFormat, FloatTies)
{
    // For example 2.5 gives 2 and 3.5 gives 4, 0.25 gives 0.2 and 0.75 gives 0.8, 1.125 gives 1.12
    // and 1.375 gives 1.38. One step off the tie, 3.5 moved down gives 3 and 0.25 moved up gives
    // 0.3.
    for (int i = 0; i < 4000; i++) {
        double half = i + 0.5;        // exact ties at %.0f
        double quarter = i / 4.0;     // exact ties at %.1f for odd quarters
        double eighth = i / 8.0 + 1;  // exact ties at %.2f
        EXPECT_SAME("%.0f %.1f %.2f", half, quarter, eighth);
        EXPECT_SAME("%.0f %.1f", std::nextafter(half, 0.0), std::nextafter(quarter, 1e9));
    }
}

TEST(DosFormat, HexFloats)
{
    // Ties occur in hexadecimal digits too: under %.1a, 0x1.08p0 goes down to 1.0 and 0x1.18p0 up
    // to 1.2. The two long constants do the same at the twelfth digit.
    const double values[] = {1.5, 0.1, 5e-324, 2.2250738585072014e-308, 1.0, 0.0, -0.0, -3.75, 1e300, 0x1.fffffffffffffp0,
                             0x1.08p0, 0x1.18p0, 0x1.0000000000008p0, 0x1.0000000000018p0, HUGE_VAL, NAN};
    const char* formats[] = {"%a", "%.0a", "%.1a", "%.3a", "%.12a", "%.13a", "%A", "%#.0a", "%20a", "%-20a|", "%020a",
                             "%+a", "% a", "%.20a", "%#a"};
    for (const char* f : formats)
        for (double v : values)
            EXPECT_SAME(f, v);
    std::mt19937_64 random(9);
    for (int i = 0; i < 20000; i++) {
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Precisions run from 0 to 15; a double's fraction has 13 hexadecimal digits, so 14 and 15
        // must add zeros.
        int precision = static_cast<int>(random() % 16);
        ASSERT_EQ(ours("%.*a", precision, v), host("%.*a", precision, v)) << precision;
        ASSERT_EQ(ours("%a", v), host("%a", v));
    }
}

TEST(DosFormat, LongFloatPrecision)
{
    // 5e-324 is 2^-1074, which has exactly 1074 decimals, so every digit is shown. The double
    // nearest 0.1 has 55 significant digits: %.1000g stops after them, while # pads with zeros to
    // 900.
    EXPECT_SAME("%.1074f", 5e-324);
    EXPECT_SAME("%.900e", 1.0 / 3);
    EXPECT_SAME("%.1000g", 0.1);
    EXPECT_SAME("%#.900g", 0.1);
    EXPECT_SAME("%f", DBL_MAX);
}

} // namespace
