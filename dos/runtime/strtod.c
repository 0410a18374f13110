// strtod and strtof, correctly rounded (to nearest, ties to even) from the
// exact value of the decimal or hexadecimal text, with big integers.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "bignum.h"
#include "chars.h"
#include "export.h"

// Significant decimal digits kept; any further nonzero digit becomes one
// sticky digit. 800 exceeds the 768 a double's halfway points can need.
#define KEPT_DIGITS 800

typedef struct Format {
    int precision;    // significand bits, with the hidden one
    int subnormal_k;  // value = m * 2^-subnormal_k for subnormals
    int bias;
    int max_biased;   // the biased exponent of infinity
} Format;

static const Format double_format = {53, 1074, 1023, 2047};
static const Format float_format = {24, 149, 127, 255};

// The bits of q * 2^-k (q != 0 has its top bit at 62 or 63, sticky: the
// value is a little more than that) rounded into format f, sign excluded.
static uint64_t assemble(uint64_t q, int k, int sticky, const Format* f)
{
    int qb = 64;
    while (!(q >> (qb - 1)))
        qb--;
    int drop = qb - f->precision;
    if (k - f->subnormal_k > drop)
        drop = k - f->subnormal_k;
    uint64_t m;
    int half, rest;
    if (drop >= 65) {
        m = 0;
        half = 0;
        rest = 1;
    } else if (drop == 64) {
        m = 0;
        half = (int)(q >> 63);
        rest = (q & ~(1ull << 63)) != 0 || sticky;
    } else {
        m = q >> drop;
        half = (int)((q >> (drop - 1)) & 1);
        rest = (q & ((1ull << (drop - 1)) - 1)) != 0 || sticky;
    }
    if (half && (rest || (m & 1)))
        m++;
    int s = drop - k; // value = m * 2^s
    int inexact = half || rest;
    if (m == 1ull << f->precision) {
        m >>= 1;
        s++;
    }
    uint64_t hidden = 1ull << (f->precision - 1);
    if (m < hidden) { // subnormal or zero
        if (inexact)
            errno = ERANGE;
        return m;
    }
    int biased = s + f->precision - 1 + f->bias;
    if (biased >= f->max_biased) {
        errno = ERANGE;
        return (uint64_t)f->max_biased << (f->precision - 1);
    }
    return ((uint64_t)biased << (f->precision - 1)) | (m - hidden);
}

static int match_word(const char* s, const char* word)
{
    size_t i = 0;
    for (; word[i]; i++)
        if (char_lower((unsigned char)s[i]) != word[i])
            return 0;
    return (int)i;
}

// Parses a number; returns the bits in format f without the sign (or all
// ones for NaN), sets *negative and *end.
static uint64_t parse(const char* text, const char** end, int* negative, const Format* f)
{
    const char* s = text;
    while (char_is_space((unsigned char)*s))
        s++;
    *negative = 0;
    if (*s == '+' || *s == '-')
        *negative = *s++ == '-';
    *end = text;
    int n;
    uint64_t inf_bits = (uint64_t)f->max_biased << (f->precision - 1);
    if ((n = match_word(s, "inf"))) {
        s += n;
        if ((n = match_word(s, "inity")))
            s += n;
        *end = s;
        return inf_bits;
    }
    if ((n = match_word(s, "nan"))) {
        s += n;
        uint64_t payload = 0;
        if (*s == '(') { // nan(n-char-sequence); a number in it is the payload
            const char* p = s + 1;
            while (char_digit_value((unsigned char)*p) < 36 || *p == '_')
                p++;
            if (*p == ')') {
                char* number_end;
                uint64_t n = RT(strtoull)(s + 1, &number_end, 0);
                if (number_end == p)
                    payload = n;
                s = p + 1;
            }
        }
        *end = s;
        uint64_t quiet = 1ull << (f->precision - 2);
        return inf_bits | quiet | (payload & (quiet - 1));
    }
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
        (char_digit_value((unsigned char)s[2]) < 16 ||
         (s[2] == '.' && char_digit_value((unsigned char)s[3]) < 16))) {
        s += 2;
        uint64_t q = 0;
        int k = 0, sticky = 0, point = 0;
        for (;; s++) {
            int d = char_digit_value((unsigned char)*s);
            if (*s == '.' && !point) {
                point = 1;
                continue;
            }
            if (d >= 16)
                break;
            if (q >> 60) {
                sticky |= d != 0;
                if (!point)
                    k -= 4;
            } else {
                q = q * 16 + (uint64_t)d;
                if (point)
                    k += 4;
            }
        }
        if ((*s == 'p' || *s == 'P')) {
            const char* p = s + 1;
            int exp_negative = 0;
            if (*p == '+' || *p == '-')
                exp_negative = *p++ == '-';
            if (char_is_digit((unsigned char)*p)) {
                long e = 0;
                while (char_is_digit((unsigned char)*p)) {
                    if (e < 100000)
                        e = e * 10 + (*p - '0');
                    p++;
                }
                k += (int)(exp_negative ? e : -e);
                s = p;
            }
        }
        *end = s;
        if (q == 0)
            return 0;
        while (!(q >> 63)) {
            q <<= 1;
            k++;
        }
        if (k > 100000 || k < -100000) // far out of range either way
            k = k > 0 ? 100000 : -100000;
        return assemble(q, k, sticky, f);
    }
    // Decimal: significant digits, then the exponent.
    static char digits[KEPT_DIGITS + 1];
    int count = 0, exp10 = 0, seen = 0, point = 0, dropped = 0;
    for (;; s++) {
        if (*s == '.' && !point) {
            point = 1;
            continue;
        }
        if (!char_is_digit((unsigned char)*s))
            break;
        seen = 1;
        if (*s == '0' && count == 0) { // a leading zero
            if (point)
                exp10--;
            continue;
        }
        if (count < KEPT_DIGITS) {
            digits[count++] = *s;
            if (point)
                exp10--;
        } else {
            dropped |= *s != '0';
            if (!point)
                exp10++;
        }
    }
    if (!seen)
        return 0; // *end stays at the text: no conversion
    if (*s == 'e' || *s == 'E') {
        const char* p = s + 1;
        int exp_negative = 0;
        if (*p == '+' || *p == '-')
            exp_negative = *p++ == '-';
        if (char_is_digit((unsigned char)*p)) {
            long e = 0;
            while (char_is_digit((unsigned char)*p)) {
                if (e < 100000)
                    e = e * 10 + (*p - '0');
                p++;
            }
            exp10 += (int)(exp_negative ? -e : e);
            s = p;
        }
    }
    *end = s;
    if (count == 0)
        return 0;
    if (dropped) { // something nonzero beyond the kept digits: a sticky 1
        digits[count++] = '1';
        exp10--;
    }
    // value = digits * 10^exp10
    if (count + exp10 > 330) {
        errno = ERANGE;
        return inf_bits;
    }
    if (count + exp10 < -340) {
        errno = ERANGE;
        return 0;
    }
    static Bignum num, den;
    num.n = 0;
    for (int i = 0; i < count; i += 9) {
        uint32_t chunk = 0, scale = 1;
        for (int j = i; j < count && j < i + 9; j++) {
            chunk = chunk * 10 + (uint32_t)(digits[j] - '0');
            scale *= 10;
        }
        bignum_mul_small(&num, scale);
        bignum_add_small(&num, chunk);
    }
    bignum_set(&den, 1);
    if (exp10 >= 0)
        bignum_mul_pow10(&num, exp10);
    else
        bignum_mul_pow10(&den, -exp10);
    // q = floor(num * 2^k / den) in [2^62, 2^64).
    int k = 63 - bignum_bits(&num) + bignum_bits(&den);
    if (k >= 0)
        bignum_shl(&num, k);
    else
        bignum_shl(&den, -k);
    bignum_shl(&den, 63);
    uint64_t q = 0;
    for (int bit = 63; bit >= 0; bit--) {
        if (bignum_cmp(&num, &den) >= 0) {
            bignum_sub(&num, &den);
            q |= 1ull << bit;
        }
        bignum_shr1(&den);
    }
    return assemble(q, k, num.n != 0, f);
}

double RT(strtod)(const char* text, char** end)
{
    const char* stop;
    int negative;
    uint64_t bits = parse(text, &stop, &negative, &double_format);
    if (stop != text)
        bits |= (uint64_t)negative << 63;
    if (end)
        *end = (char*)stop;
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

float RT(strtof)(const char* text, char** end)
{
    const char* stop;
    int negative;
    uint32_t bits = (uint32_t)parse(text, &stop, &negative, &float_format);
    if (stop != text)
        bits |= (uint32_t)negative << 31;
    if (end)
        *end = (char*)stop;
    float v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

double RT(atof)(const char* text) { return RT(strtod)(text, 0); }
