// The x87 instructions whose results are exact (or, for fsqrt, correctly
// rounded at the precision control's 53 bits, which the start-up sets), and
// fsin/fcos for the long double forms.
#ifndef DOSRT_X87_H
#define DOSRT_X87_H

static inline double x87_sqrt(double x)
{
    __asm__("fsqrt" : "=t"(x) : "0"(x));
    return x;
}

static inline long double x87_sqrtl(long double x)
{
    __asm__("fsqrt" : "=t"(x) : "0"(x));
    return x;
}

// Rounds to an integer in the current rounding mode (to nearest, even).
static inline double x87_rint(double x)
{
    __asm__("frndint" : "=t"(x) : "0"(x));
    return x;
}

// x * 2^n for integral n, exact until the final store.
static inline double x87_scale(double x, double n)
{
    __asm__("fscale" : "=t"(x) : "0"(x), "u"(n));
    return x;
}

static inline long double x87_sinl(long double x)
{
    __asm__("fsin" : "=t"(x) : "0"(x));
    return x;
}

static inline long double x87_cosl(long double x)
{
    __asm__("fcos" : "=t"(x) : "0"(x));
    return x;
}

#endif
