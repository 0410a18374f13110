// strtol and its kin, atoi, atol, and the integer helpers abs/labs/llabs.
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include "chars.h"
#include "export.h"

// Parses an integer of the given base (0: from its prefix); returns its
// magnitude clamped to limit (with *overflow set beyond it).
static uint64_t parse(const char* text, char** end, int base, uint64_t limit, int* negative, int* overflow)
{
    const char* s = text;
    while (char_is_space((unsigned char)*s))
        s++;
    *negative = 0;
    *overflow = 0;
    if (*s == '+' || *s == '-')
        *negative = *s++ == '-';
    // The prefix counts only when a hex digit follows. In "0xg" just the "0" is converted, and
    // *end points at the x.
    if ((base == 0 || base == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
        char_digit_value((unsigned char)s[2]) < 16) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        base = s[0] == '0' ? 8 : 10;
    }
    if (base < 2 || base > 36) {
        errno = EINVAL;
        if (end)
            *end = (char*)text;
        return 0;
    }
    const char* digits = s;
    uint64_t value = 0;
    for (;; s++) {
        int d = char_digit_value((unsigned char)*s);
        if (d >= base)
            break;
        // Tests value * base + d > limit without overflowing. With limit 2147483648 and base 10,
        // 214748364 may still take an 8 but not a 9. The loop goes on after an overflow so that
        // *end lands behind the whole number.
        if (value > (limit - (uint64_t)d) / (uint64_t)base)
            *overflow = 1;
        else
            value = value * (uint64_t)base + (uint64_t)d;
    }
    // Without a digit, *end goes back to the very start, before any spaces and sign.
    if (end)
        *end = (char*)(s == digits ? text : s);
    if (*overflow) {
        errno = ERANGE;
        return limit;
    }
    return value;
}

static int64_t to_signed(const char* text, char** end, int base, int64_t min, int64_t max)
{
    int negative, overflow;
    // The limit is max + 1, the magnitude of min, so that min itself parses without overflow. For
    // a 32-bit long, "-2147483648" is accepted, while the same digits without the sign fail the
    // check below and give max with ERANGE.
    uint64_t magnitude = parse(text, end, base, (uint64_t)max + 1, &negative, &overflow);
    if (!negative) {
        if (magnitude > (uint64_t)max) {
            errno = ERANGE;
            return max;
        }
        return (int64_t)magnitude;
    }
    if (overflow)
        return min;
    // min is returned directly because its magnitude may not fit int64_t, as with LLONG_MIN.
    return magnitude == (uint64_t)max + 1 ? min : -(int64_t)magnitude;
}

static uint64_t to_unsigned(const char* text, char** end, int base, uint64_t max)
{
    int negative, overflow;
    uint64_t magnitude = parse(text, end, base, max, &negative, &overflow);
    if (overflow)
        return max;
    // A minus sign negates modulo max + 1, which needs max to be all ones: "-1" gives max and
    // leaves errno alone.
    return negative ? (0 - magnitude) & max : magnitude;
}

long RT(strtol)(const char* text, char** end, int base) { return (long)to_signed(text, end, base, LONG_MIN, LONG_MAX); }

unsigned long RT(strtoul)(const char* text, char** end, int base)
{
    return (unsigned long)to_unsigned(text, end, base, ULONG_MAX);
}

long long RT(strtoll)(const char* text, char** end, int base)
{
    return (long long)to_signed(text, end, base, LLONG_MIN, LLONG_MAX);
}

unsigned long long RT(strtoull)(const char* text, char** end, int base)
{
    return (unsigned long long)to_unsigned(text, end, base, ULLONG_MAX);
}

// Out-of-range text is clamped by RT(strtol) to the limits of long and sets ERANGE before the cast
// to int.
int RT(atoi)(const char* text) { return (int)RT(strtol)(text, 0, 10); }
long RT(atol)(const char* text) { return RT(strtol)(text, 0, 10); }
long long RT(atoll)(const char* text) { return RT(strtoll)(text, 0, 10); }

int RT(abs)(int v) { return v < 0 ? -v : v; }
long RT(labs)(long v) { return v < 0 ? -v : v; }
long long RT(llabs)(long long v) { return v < 0 ? -v : v; }
