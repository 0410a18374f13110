/*
 * Does in-place arithmetic on arrays of 32-bit limbs, carrying between limbs through 64-bit
 * intermediates or wraparound tests. Comparison and bit length rely on the top limb being nonzero,
 * so operations that can clear high limbs end with trim. Multiplying by a power of ten is split
 * into small multiplications by powers of five and one shift. Results are limited to BIGNUM_LIMBS
 * limbs; a carry beyond that is dropped.
 */
#include "bignum.h"

#include "divide.h"

static void trim(Bignum* b)
{
    while (b->n > 0 && b->limb[b->n - 1] == 0)
        b->n--;
}

void bignum_set(Bignum* b, uint64_t value)
{
    b->limb[0] = (uint32_t)value;
    b->limb[1] = (uint32_t)(value >> 32);
    b->n = 2;
    trim(b);
}

void bignum_mul_small(Bignum* b, uint32_t factor)
{
    uint32_t carry = 0;
    for (int i = 0; i < b->n; i++) {
        // Cannot overflow: the largest product plus the largest carry still fits in 64 bits.
        uint64_t p = (uint64_t)b->limb[i] * factor + carry;
        b->limb[i] = (uint32_t)p;
        carry = (uint32_t)(p >> 32);
    }
    if (carry && b->n < BIGNUM_LIMBS)
        b->limb[b->n++] = carry;
}

void bignum_add_small(Bignum* b, uint32_t addend)
{
    for (int i = 0; addend && i < b->n; i++) {
        uint32_t s = b->limb[i] + addend;
        // A wrapped sum is smaller than the addend: 0xFFFFFFFF + 2 gives 1, so 1 carries on.
        addend = s < addend;
        b->limb[i] = s;
    }
    if (addend && b->n < BIGNUM_LIMBS)
        b->limb[b->n++] = addend;
}

void bignum_mul_pow5(Bignum* b, int exponent)
{
    // 5^13 is the largest power of five that fits in a limb. Exponent 30 takes two such steps,
    // then one by 5^4 = 625.
    for (; exponent >= 13; exponent -= 13)
        bignum_mul_small(b, 1220703125u); // 5^13
    uint32_t rest = 1;
    while (exponent-- > 0)
        rest *= 5;
    bignum_mul_small(b, rest);
}

void bignum_shl(Bignum* b, int bits)
{
    if (b->n == 0 || bits == 0)
        return;
    int words = bits / 32, shift = bits % 32;
    int top = b->n + words + 1;
    if (top > BIGNUM_LIMBS)
        top = BIGNUM_LIMBS;
    // Runs from the top down because each limb is built from lower ones, which must still be
    // unshifted. For 40 bits, limb 2 becomes limb 1 << 8 | limb 0 >> 24.
    for (int i = top - 1; i >= 0; i--) {
        int from = i - words;
        uint32_t hi = from >= 0 && from < b->n ? b->limb[from] : 0;
        uint32_t lo = from - 1 >= 0 && from - 1 < b->n ? b->limb[from - 1] : 0;
        // A zero shift is separate because shifting a 32-bit value by 32 is undefined.
        b->limb[i] = shift ? (hi << shift) | (lo >> (32 - shift)) : hi;
    }
    b->n = top;
    trim(b);
}

void bignum_mul_pow10(Bignum* b, int exponent)
{
    bignum_mul_pow5(b, exponent);
    bignum_shl(b, exponent);
}

uint32_t bignum_divmod_small(Bignum* b, uint32_t divisor)
{
    uint32_t rem = 0;
    // Long division from the top limb; each remainder is below the divisor, so the next quotient
    // fits in one limb.
    for (int i = b->n - 1; i >= 0; i--)
        b->limb[i] = divide_64_by_32(rem, b->limb[i], divisor, &rem);
    trim(b);
    return rem;
}

int bignum_bits(const Bignum* b)
{
    if (b->n == 0)
        return 0;
    uint32_t top = b->limb[b->n - 1];
    int bits = 32 * (b->n - 1);
    while (top) {
        bits++;
        top >>= 1;
    }
    return bits;
}

int bignum_cmp(const Bignum* a, const Bignum* b)
{
    if (a->n != b->n)
        return a->n < b->n ? -1 : 1;
    for (int i = a->n - 1; i >= 0; i--)
        if (a->limb[i] != b->limb[i])
            return a->limb[i] < b->limb[i] ? -1 : 1;
    return 0;
}

void bignum_sub(Bignum* a, const Bignum* b)
{
    uint32_t borrow = 0;
    for (int i = 0; i < a->n; i++) {
        uint32_t bi = i < b->n ? b->limb[i] : 0;
        uint64_t d = (uint64_t)a->limb[i] - bi - borrow;
        a->limb[i] = (uint32_t)d;
        // A negative difference wraps and sets bit 63, which becomes the borrow.
        borrow = (uint32_t)(d >> 63);
    }
    trim(a);
}

void bignum_shr1(Bignum* b)
{
    for (int i = 0; i < b->n; i++)
        b->limb[i] = (b->limb[i] >> 1) | (i + 1 < b->n ? b->limb[i + 1] << 31 : 0);
    trim(b);
}

void bignum_add(Bignum* a, const Bignum* b)
{
    uint32_t carry = 0;
    int n = a->n > b->n ? a->n : b->n;
    for (int i = 0; i < n; i++) {
        uint64_t sum = (uint64_t)(i < a->n ? a->limb[i] : 0) + (i < b->n ? b->limb[i] : 0) + carry;
        a->limb[i] = (uint32_t)sum;
        carry = (uint32_t)(sum >> 32);
    }
    a->n = n;
    if (carry && n < BIGNUM_LIMBS)
        a->limb[a->n++] = carry;
}

uint32_t bignum_bits_at(const Bignum* b, int bit)
{
    // For bit -4 this returns the lowest 28 bits moved up by 4.
    if (bit < 0) // bits below 0 are zeros
        return bit <= -32 ? 0 : bignum_bits_at(b, 0) << -bit;
    int word = bit / 32, shift = bit % 32;
    uint32_t lo = word < b->n ? b->limb[word] : 0;
    uint32_t hi = word + 1 < b->n ? b->limb[word + 1] : 0;
    return shift ? (lo >> shift) | (hi << (32 - shift)) : lo;
}
