// Small unsigned big integers for exact decimal/binary conversion (printf's
// float digits, strtod). Little-endian 32-bit limbs, fixed capacity.
#ifndef DOSRT_BIGNUM_H
#define DOSRT_BIGNUM_H

#include <stdint.h>

// 4000 bits: 10^(800 digits + 340) or 5^1074 * 2^53 with room to spare.
#define BIGNUM_LIMBS 130

typedef struct Bignum {
    int n; // limbs in use; the top one is nonzero (n == 0 is zero)
    uint32_t limb[BIGNUM_LIMBS];
} Bignum;

void bignum_set(Bignum* b, uint64_t value);
void bignum_mul_small(Bignum* b, uint32_t factor);
void bignum_add_small(Bignum* b, uint32_t addend);
void bignum_mul_pow5(Bignum* b, int exponent);
void bignum_mul_pow10(Bignum* b, int exponent);
void bignum_shl(Bignum* b, int bits);
// Divides by divisor (nonzero), returns the remainder.
uint32_t bignum_divmod_small(Bignum* b, uint32_t divisor);
int bignum_bits(const Bignum* b);
int bignum_cmp(const Bignum* a, const Bignum* b);
// a -= b; requires a >= b.
void bignum_sub(Bignum* a, const Bignum* b);
void bignum_shr1(Bignum* b);
// a += b.
void bignum_add(Bignum* a, const Bignum* b);
// The 32 bits of b from bit position bit up.
uint32_t bignum_bits_at(const Bignum* b, int bit);

#endif
