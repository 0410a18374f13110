#include "float_digits.h"

#include <stdint.h>
#include <string.h>

#include "bignum.h"

int float_digits(double v, char* digits, int* exp10)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    int biased = (int)((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((1ull << 52) - 1);
    if (biased)
        mantissa |= 1ull << 52;
    else
        biased = 1;
    int e = biased - 1075; // v = mantissa * 2^e
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        e++;
    }
    Bignum n;
    bignum_set(&n, mantissa);
    int fraction_digits = 0; // digits of n right of the decimal point
    if (e >= 0) {
        bignum_shl(&n, e);
    } else {
        bignum_mul_pow5(&n, -e); // m / 2^k = m * 5^k / 10^k
        fraction_digits = -e;
    }
    // Nine-digit groups, least significant first.
    uint32_t groups[(FLOAT_DIGITS_MAX + 8) / 9 + 1];
    int count = 0;
    while (n.n > 0)
        groups[count++] = bignum_divmod_small(&n, 1000000000u);
    int length = 0;
    for (int g = count - 1; g >= 0; g--) {
        char nine[9];
        uint32_t x = groups[g];
        for (int i = 8; i >= 0; i--) {
            nine[i] = (char)('0' + x % 10);
            x /= 10;
        }
        int start = 0;
        if (g == count - 1)
            while (start < 8 && nine[start] == '0')
                start++;
        for (int i = start; i < 9; i++)
            digits[length++] = nine[i];
    }
    *exp10 = length - fraction_digits;
    while (length > 0 && digits[length - 1] == '0')
        length--;
    return length;
}

int float_digits_round(char* digits, int n, int* exp10, int keep)
{
    if (keep >= n)
        return n;
    if (keep < 0)
        return 0;
    int up;
    char next = digits[keep];
    if (next != '5') {
        up = next > '5';
    } else {
        int beyond = 0; // any nonzero digit after the 5?
        for (int i = keep + 1; i < n; i++)
            beyond |= digits[i] != '0';
        up = beyond || (keep > 0 && ((digits[keep - 1] - '0') & 1));
    }
    n = keep;
    if (up) {
        int i = n - 1;
        while (i >= 0 && digits[i] == '9')
            i--;
        if (i < 0) { // 99.9 -> 100: one digit, one place higher
            digits[0] = '1';
            (*exp10)++;
            return 1;
        }
        digits[i]++;
        n = i + 1;
    }
    while (n > 0 && digits[n - 1] == '0')
        n--;
    return n;
}
