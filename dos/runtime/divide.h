// (hi:lo) / divisor for hi < divisor, whose quotient fits 32 bits: one divl on
// i386 instead of a call to the 64-bit division helper.
#ifndef DOSRT_DIVIDE_H
#define DOSRT_DIVIDE_H

#include <stdint.h>

static inline uint32_t divide_64_by_32(uint32_t hi, uint32_t lo, uint32_t divisor, uint32_t* remainder)
{
#if defined(__i386__)
    uint32_t q, r;
    __asm__("divl %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(divisor));
    *remainder = r;
    return q;
#else
    uint64_t n = ((uint64_t)hi << 32) | lo;
    *remainder = (uint32_t)(n % divisor);
    return (uint32_t)(n / divisor);
#endif
}

#endif
