// strtod, strtof, strtol and kin, sscanf: against the host's C library.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "native_names.h"

namespace {

// Gives the same text to the runtime's conversion functions and to the host's, and compares the
// value, the place where parsing stopped and errno. The strtod tests put fixed, random and halfway
// inputs through one helper, expect_same_strtod, which also checks strtof; the strtol and sscanf
// tests make their comparisons directly. Both libraries report through the same errno, so it has
// to be cleared before a call and read before the next one.
uint64_t bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Comparing bits tells -0 from 0 and lets identical NaNs match, neither of which == does.
uint32_t bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void expect_same_strtod(const std::string& text)
{
    char* host_end = nullptr;
    char* our_end = nullptr;
    // A successful conversion does not reset errno, so an old ERANGE would look like a new one.
    errno = 0;
    double want = std::strtod(text.c_str(), &host_end);
    int want_errno = errno;
    errno = 0;
    double got = dosrt_strtod(text.c_str(), &our_end);
    int got_errno = errno;
    // For doubles a NaN has to match in sign and payload too, which "-nan(123)" puts to the test.
    EXPECT_EQ(bits(got), bits(want)) << text;
    // The offset shows how much was accepted: "1e+" has no exponent digits, so only the "1" counts
    // and the offset is 1.
    EXPECT_EQ(our_end - text.c_str(), host_end - text.c_str()) << text;
    EXPECT_EQ(got_errno == ERANGE, want_errno == ERANGE) << text;
    // strtof is checked separately, since rounding to double first can go wrong.
    // 16777217.000000001 becomes 16777217 as a double, a tie that then rounds to 16777216, while
    // the right float is 16777218.
    float want_f = std::strtof(text.c_str(), &host_end);
    float got_f = dosrt_strtof(text.c_str(), &our_end);
    if (std::isnan(want_f))
        EXPECT_TRUE(std::isnan(got_f)) << text;
    else
        EXPECT_EQ(bits(got_f), bits(want_f)) << text;
}

TEST(DosStrtod, Table)
{
    // Many entries stand on either side of a limit. 1.7976931348623158e308 still rounds to the
    // largest double, and the same with a final 9 overflows. 2.4703282292062327e-324 lies just
    // under half the smallest subnormal and gives 0; ending in 8 it gives 4.9e-324. 1.000...203125
    // is exactly 1 + 2^-53, a tie that goes to 1, and a final 6 in place of the 5 moves it up to
    // the next double.
    const char* texts[] = {"0", "-0", "1", "  +1.5", "-2.5e3", "1e308", "1.7976931348623157e308",
                           "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "2.2250738585072014e-308",
                           "2.2250738585072011e-308", "4.9e-324", "2.4703282292062327e-324",
                           "2.4703282292062328e-324", "1e-400", "0.1", "0.30000000000000004", ".5", "5.",
                           "1e", "1e+", "1.5e-x", "abc", "", "-", ".", "inf", "-Infinity", "INFx", "nan",
                           "-nan(123)", "nan(", "0x1p3", "0x1.8p-1", "-0x.8", "0x", "0xg", "0x1.fffffffffffffp1023",
                           "0x1.fffffffffffff8p1023", "0x1p-1074", "0x1p-1075", "0x1.0000000000001p-1075",
                           "0x123456789abcdef123", "9007199254740993", "9007199254740992.5",
                           "123456789012345678901234567890", "00000000000000000001", "1.00000000000000011102230246251565404236316680908203125",
                           "1.00000000000000011102230246251565404236316680908203124",
                           "1.00000000000000011102230246251565404236316680908203126",
                           "3.4028235677973366e38", "3.4028235e38", "1.17549435e-38", "1.4e-45", "7e-46",
                           "16777217", "16777217.000000001", "0.000000000000000000000000000000000000001",
                           "1e-45", "1e+0000000000000000000001", "1e-99999999999", "1e99999999999"};
    for (const char* t : texts)
        expect_same_strtod(t);
}

// Round trips and random digit strings: shortest, 17 digits, and long ones
// with a last digit beside the halfway point.
TEST(DosStrtod, Random)
{
    std::mt19937_64 random(42);
    char text[128];
    for (int i = 0; i < 20000; i++) {
        // Clears the sign bit, so the patterns are non-negative doubles of any magnitude.
        uint64_t b = random() & 0x7FFFFFFFFFFFFFFFull;
        double v;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v))
            continue;
        // 17 significant digits are enough to identify a double.
        std::snprintf(text, sizeof text, "%.17g", v);
        expect_same_strtod(text);
        // Writes 41 significant digits, more than a 64-bit integer can hold, so the parser has to
        // deal with the excess.
        std::snprintf(text, sizeof text, "%.40e", v);
        expect_same_strtod(text);
        float f = static_cast<float>(random() % 1000000) * 0.001f;
        std::snprintf(text, sizeof text, "%.12g", f);
        expect_same_strtod(text);
    }
    for (int i = 0; i < 5000; i++) {
        std::string digits = std::to_string(random() % 100000000) + "." + std::to_string(random());
        // Exponents from -350 to 349 reach past both ends of the double range, so overflow and
        // underflow occur as well.
        digits += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
        expect_same_strtod(digits);
    }
}

// Halfway points between neighbouring doubles, written out exactly, and one
// digit past them either way.
TEST(DosStrtod, ExactHalfways)
{
    std::mt19937_64 random(7);
    char text[1200];
    for (int i = 0; i < 300; i++) {
        // An odd integer below 2^53 converts to double exactly, and scaling by 2^-100 to 2^99
        // keeps it exact.
        double v = std::ldexp(static_cast<double>((random() >> 11) | 1), static_cast<int>(random() % 200) - 100);
        double next = std::nextafter(v, HUGE_VAL);
        long double mid = (static_cast<long double>(v) + next) / 2; // exact in 64 bits
        std::snprintf(text, sizeof text, "%.60Le", mid);
        expect_same_strtod(text);
        std::string up = std::string(text);
        size_t e = up.find('e');
        // Puts a 1 between the last digit and the exponent, as 1.50e+00 would become 1.501e+00,
        // which makes the value slightly larger.
        expect_same_strtod(up.substr(0, e) + "1" + up.substr(e));
    }
}

TEST(DosStrtol, Table)
{
    struct Case {
        const char* text;
        int base;
    };
    // Base 0 takes the base from the prefix: "017" is 15 there but 17 in base 10, and "0x1A" is
    // 26. "0x" without a digit reads as 0 and stops before the x, and "102" in base 2 stops before
    // the 2. The long numbers are the limits of 32 and 64 bits and their neighbours, where
    // clamping and ERANGE begin.
    const Case cases[] = {{"0", 10},       {"-0", 10},   {"123", 10},  {"  -123xyz", 10}, {"+7", 10},
                          {"0x1A", 16},    {"0x1A", 0},  {"0X1a", 0},  {"017", 0},        {"017", 10},
                          {"0x", 16},      {"0x", 0},    {"zz", 36},   {"ZZ", 36},        {"102", 2},
                          {"", 10},        {"-", 10},    {"abc", 10},  {"9223372036854775807", 10},
                          {"9223372036854775808", 10},   {"-9223372036854775808", 10},
                          {"-9223372036854775809", 10},  {"18446744073709551615", 10},
                          {"18446744073709551616", 10},  {"-1", 10},   {"2147483648", 10},
                          {"-2147483649", 10},           {"4294967295", 10}, {"4294967296", 10},
                          {"ffffffffffffffff", 16}};
    for (const Case& c : cases) {
        char *host_end, *our_end;
        errno = 0;
        long long want = std::strtoll(c.text, &host_end, c.base);
        int want_errno = errno;
        errno = 0;
        long long got = dosrt_strtoll(c.text, &our_end, c.base);
        EXPECT_EQ(got, want) << c.text << " base " << c.base;
        // Unlike the strtod helper, this compares errno itself, not just whether it is ERANGE.
        EXPECT_EQ(errno, want_errno) << c.text;
        EXPECT_EQ(our_end, host_end) << c.text;
        errno = 0;
        // The unsigned form accepts a minus sign and negates within the type: "-1" gives
        // 18446744073709551615 with no error.
        unsigned long long want_u = std::strtoull(c.text, &host_end, c.base);
        want_errno = errno;
        errno = 0;
        EXPECT_EQ(dosrt_strtoull(c.text, &our_end, c.base), want_u) << c.text;
        EXPECT_EQ(errno, want_errno) << c.text;
        EXPECT_EQ(our_end, host_end) << c.text;
        // A null end pointer is allowed and means that the stopping place is not wanted.
        EXPECT_EQ(dosrt_strtol(c.text, nullptr, c.base), std::strtol(c.text, nullptr, c.base)) << c.text;
        EXPECT_EQ(dosrt_strtoul(c.text, nullptr, c.base), std::strtoul(c.text, nullptr, c.base)) << c.text;
    }
    errno = 0;
    // 36 is the largest base, as digits run out at z, so 37 must give 0 and EINVAL.
    EXPECT_EQ(dosrt_strtol("1", nullptr, 37), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(dosrt_atoi(" -42z"), -42);
    // LLONG_MIN has no positive counterpart, so this is the lowest argument with a defined result.
    EXPECT_EQ(dosrt_llabs(LLONG_MIN + 1), LLONG_MAX);
}

TEST(DosSscanf, AgainstHost)
{
    unsigned a = 0, b = 0, ha = 0, hb = 0;
    char s[32] = "", hs[32] = "";
    // The second %u stops at the next dot, so %s receives ".2-rc" and three items are counted.
    EXPECT_EQ(dosrt_sscanf("1.31.2-rc", "%u.%u%s", &a, &b, s), std::sscanf("1.31.2-rc", "%u.%u%s", &ha, &hb, hs));
    EXPECT_EQ(a, ha);
    EXPECT_EQ(b, hb);
    EXPECT_STREQ(s, hs);

    int i = 0, hi = 0, n = 0, hn = 0;
    double d = 0, hd = 0;
    float f = 0, hf = 0;
    char c[4] = "", hc[4] = "";
    const char* text = "  -17 2.5e3 0.1x  abc";
    // %f stops at the x, and %3c, which does not skip white space, takes the x and two blanks. %n
    // then stores 18, the characters read so far, without adding to the count of 4.
    EXPECT_EQ(dosrt_sscanf(text, "%d %lf %f%3c%n", &i, &d, &f, c, &n),
              std::sscanf(text, "%d %lf %f%3c%n", &hi, &hd, &hf, hc, &hn));
    EXPECT_EQ(i, hi);
    EXPECT_EQ(d, hd);
    EXPECT_EQ(f, hf);
    // %c writes no terminating zero, so the three characters are compared by length.
    EXPECT_EQ(std::string(c, 3), std::string(hc, 3));
    EXPECT_EQ(n, hn);

    int x = 0, hx = 0, y = 0, hy = 0;
    char set[16] = "", hset[16] = "";
    // %2d takes both digits of 12, so %*d skips the blank and meets the bracket. That mismatch
    // ends the call with a count of 2, and set keeps its empty string.
    EXPECT_EQ(dosrt_sscanf("ff:12 [ab]", "%x:%2d%*d [%[a-c]]", &x, &y, set),
              std::sscanf("ff:12 [ab]", "%x:%2d%*d [%[a-c]]", &hx, &hy, hset));
    EXPECT_EQ(x, hx);
    EXPECT_EQ(y, hy);
    EXPECT_STREQ(set, hset);
    // Input that ends before the first conversion gives EOF, while the mismatch on the next line
    // gives 0.
    EXPECT_EQ(dosrt_sscanf("", "%d", &i), std::sscanf("", "%d", &hi));
    EXPECT_EQ(dosrt_sscanf("x", "%d", &i), std::sscanf("x", "%d", &hi));
}

} // namespace
