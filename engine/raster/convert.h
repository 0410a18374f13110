// Number conversions, 16.16 helpers and small pixel operations of the
// rasterizer.
//
// The conversions behave like the PC's own instructions: round to nearest
// (ties to even) or truncate, and a value outside the int32 range or NaN gives
// the "integer indefinite" INT32_MIN instead of undefined behaviour. Edge
// stepping wraps modulo 2^32 as 32-bit registers do.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/vectorpaths.h"

#if VEDA_SSE2
#include <emmintrin.h>
#endif

namespace raster {

#if VEDA_X87
// nearest32(f) stored straight into out, which saves the x87 a copy through a
// register where the result goes to memory anyway.
inline void storenearest32(int32_t& out, const float& f)
{
    // The x87's store in its default rounding mode (nearest, ties to even),
    // INT32_MIN for NaN and out of range; f is read back as the float it is.
    __asm__("flds %1\n\tfistpl %0" : "=m"(out) : "m"(f) : "st");
}

// The nearest integer into n and r, the status word of f compared with it
// into ax.
#define VEDA_NEARESTCOMPARED \
    "flds %[f]\n\t"          \
    "fistl %[n]\n\t"         \
    "ficompl %[n]\n\t"       \
    "fnstsw %%ax\n\t"        \
    "movl %[n], %[r]\n\t"

// nearest32(f), then one step toward zero (truncation) or up (ceiling)
// where the x87's exact comparison of f with that integer (ficom) says the
// rounding went the other way: no switch of the rounding mode. In the
// status word's high byte, bit 0 (C0) is f below it; bits 0, 2 and 6 (C0,
// C2, C3) all clear is f above it (not equal, not unordered). f is read as
// the float it is; INT32_MIN (NaN, out of range) stays as it is.
inline int32_t truncate32x87(const float& f)
{
    int32_t n, result;
    __asm__(VEDA_NEARESTCOMPARED
            "testl %[r], %[r]\n\t"
            "jle 1f\n\t"
            "testb $1, %%ah\n\t" // positive: one down where f is below
            "jz 2f\n\t"
            "decl %[r]\n\t"
            "jmp 2f\n"
            "1:\n\t"
            "jz 2f\n\t"
            "cmpl $0x80000000, %[r]\n\t"
            "je 2f\n\t"
            "testb $0x45, %%ah\n\t" // negative: one up where f is above
            "jnz 2f\n\t"
            "incl %[r]\n"
            "2:"
            : [n] "=m"(n), [r] "=r"(result)
            : [f] "m"(f)
            : "eax", "cc", "st");
    return result;
}

inline int32_t ceil32x87(const float& f)
{
    int32_t n, result;
    __asm__(VEDA_NEARESTCOMPARED
            "testb $0x45, %%ah\n\t" // one up where f is above
            "jnz 1f\n\t"
            "cmpl $0x80000000, %[r]\n\t"
            "je 1f\n\t"
            "incl %[r]\n"
            "1:"
            : [n] "=m"(n), [r] "=r"(result)
            : [f] "m"(f)
            : "eax", "cc", "st");
    return result;
}
#undef VEDA_NEARESTCOMPARED
#endif

#if VEDA_X87
// While one lives, the x87 rounds every result to float's 24-bit mantissa,
// as float arithmetic does (the program otherwise runs at 53 bits).
struct FloatPrecision {
    uint16_t saved;
    FloatPrecision()
    {
        __asm__ volatile("fnstcw %0" : "=m"(saved));
        const uint16_t single = saved & ~0x0300;
        __asm__ volatile("fldcw %0" : : "m"(single));
    }
    ~FloatPrecision() { __asm__ volatile("fldcw %0" : : "m"(saved)); }
    FloatPrecision(const FloatPrecision&) = delete;
    FloatPrecision& operator=(const FloatPrecision&) = delete;
};
#endif

inline int32_t nearest32(const float& f)
{
#if VEDA_SSE2
    return _mm_cvtss_si32(_mm_set_ss(f)); // default rounding mode: nearest, ties to even
#elif VEDA_X87
    int32_t i;
    storenearest32(i, f);
    return i;
#else
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(f));
#endif
}

inline int32_t truncate32(const float& f)
{
#if VEDA_SSE2
    return _mm_cvttss_si32(_mm_set_ss(f));
#elif VEDA_X87
    return truncate32x87(f);
#else
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
#endif
}

// Four-lane vectors; the run arithmetic and the kernels work on them.
using v4sf = float __attribute__((vector_size(16)));
using v4si = int32_t __attribute__((vector_size(16)));
using v4su = uint32_t __attribute__((vector_size(16)));

// Six lanes for values that need more than four, kept as halves of four and
// two explicitly: SSE2 works on four lanes, GCC keeps wider generic vectors
// in memory, and on the x87 each lane is instructions of its own, so none is
// carried unused. Only the operations the rasterizer uses are defined.
using v2sf = float __attribute__((vector_size(8)));
using v2si = int32_t __attribute__((vector_size(8)));

struct v6sf {
    v4sf lo; // lanes 0 to 3
    v2sf hi; // lanes 4 and 5
    float operator[](int lane) const { return lane < 4 ? lo[lane] : hi[lane - 4]; }
};
inline v6sf operator+(const v6sf& a, const v6sf& b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline v6sf operator-(const v6sf& a, const v6sf& b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline v6sf operator*(const v6sf& a, float b) { return {a.lo * b, a.hi * b}; }
inline v6sf operator*(float a, const v6sf& b) { return {a * b.lo, a * b.hi}; }
inline v6sf operator/(const v6sf& a, float b) { return {a.lo / b, a.hi / b}; }
inline v6sf& operator+=(v6sf& a, const v6sf& b) { return a = a + b; }

struct v6si {
    v4si lo; // lanes 0 to 3
    v2si hi; // lanes 4 and 5
};

// The narrowest float vector holding n lanes, and its integer counterpart.
template <int n> requires(n <= 6) using floatlanes = std::conditional_t<(n <= 4), v4sf, v6sf>;
template <int n> requires(n <= 6) using intlanes = std::conditional_t<(n <= 4), v4si, v6si>;

// Four lanes at once, each exactly as nearest32.
inline v4si nearest4(v4sf f)
{
#if VEDA_SSE2
    return reinterpret_cast<v4si>(_mm_cvtps_epi32(reinterpret_cast<__m128>(f)));
#else
    return v4si{nearest32(f[0]), nearest32(f[1]), nearest32(f[2]), nearest32(f[3])};
#endif
}

// Every lane as nearest32; every lane shifted right arithmetically.
inline v4si nearestlanes(const v4sf& f) { return nearest4(f); }

// Two lanes at once, each exactly as nearest32.
inline v2si nearest2(v2sf f)
{
#if VEDA_SSE2
    const v4si both = nearest4(v4sf{f[0], f[1], 0.0f, 0.0f});
    return v2si{both[0], both[1]};
#else
    return v2si{nearest32(f[0]), nearest32(f[1])};
#endif
}

inline v6si nearestlanes(const v6sf& f) { return {nearest4(f.lo), nearest2(f.hi)}; }

inline v4si shiftdown(const v4si& a, int32_t shift) { return a >> shift; }

inline v6si shiftdown(const v6si& a, int32_t shift) { return {a.lo >> shift, a.hi >> shift}; }

// Lane k of v in memory, for code that works on one lane at a time.
template <class T, class V> inline T& lanein(V& v, int k) { return reinterpret_cast<T*>(&v)[k]; }
inline float& lane(v4sf& v, int k) { return lanein<float>(v, k); }
inline const float& lane(const v4sf& v, int k) { return lanein<const float>(v, k); }
inline float& lane(v6sf& v, int k) { return k < 4 ? lane(v.lo, k) : lanein<float>(v.hi, k - 4); }
inline const float& lane(const v6sf& v, int k) { return k < 4 ? lane(v.lo, k) : lanein<const float>(v.hi, k - 4); }
inline int32_t& lane(v4si& v, int k) { return lanein<int32_t>(v, k); }
inline int32_t& lane(v6si& v, int k) { return k < 4 ? lane(v.lo, k) : lanein<int32_t>(v.hi, k - 4); }

// f(v...) on whole vectors, or on the x87 once per lane k from first to
// n - 1 with lane k of every v: its eight registers hold one lane's chain of
// intermediates but not a vector's, so f is written for both (the same
// operations either way). Outputs are taken by reference; on the x87 only
// those lanes are written.
template <int n, int first = 0, class F, class... V> [[gnu::always_inline]] inline void lanewise(F f, V&&... v)
{
#if VEDA_X87
#pragma GCC unroll 6
    for (int k = first; k < n; ++k) f(lane(v, k)...);
#else
    f(v...);
#endif
}

// nearest32 of every lane, as lanewise outputs are written.
inline void storenearest(v4si& out, const v4sf& f) { out = nearestlanes(f); }
inline void storenearest(v6si& out, const v6sf& f) { out = nearestlanes(f); }
#if VEDA_X87
inline void storenearest(int32_t& out, const float& f) { storenearest32(out, f); }
#endif

// The low 16 bits of one lane, straight into a general register.
template <int lane> inline uint32_t low16(const v4si& v)
{
#if VEDA_SSE2
    return static_cast<uint32_t>(_mm_extract_epi16(reinterpret_cast<__m128i>(v), 2 * lane));
#else
    return static_cast<uint32_t>(v[lane]) & 0xFFFF;
#endif
}

// Four pixels at once: each colour byte of a plus the same byte of b,
// saturated at 255; top bytes 0.
inline v4su addsaturate4(v4su a, v4su b)
{
#if VEDA_SSE2
    const __m128i sum = _mm_adds_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b));
    return reinterpret_cast<v4su>(sum) & 0xFFFFFF;
#else
    a &= 0xFFFFFF;
    b &= 0xFFFFFF;
    const v4su sum = (a & 0x7F7F7F) + (b & 0x7F7F7F);        // no carry between bytes
    const v4su carry = ((a & b) | ((a | b) & sum)) & 0x808080; // carry out of each byte's bit 7
    const v4su wrapped = sum ^ ((a ^ b) & 0x808080);
    return wrapped | ((carry << 1) - (carry >> 7)); // bytes that overflowed become 255
#endif
}

// The smallest integer >= f (INT32_MIN outside the int32 range), without a
// rounding instruction: the nearest integer, one up where that is below f
// (a float of 2^23 or more is whole, and the nearest integer of a smaller
// one is exact as a float). On the x87 this is far cheaper than truncation.
inline int32_t ceil32(const float& f)
{
#if VEDA_X87
    return ceil32x87(f);
#else
    const int32_t n = nearest32(f);
    return n != INT32_MIN && static_cast<float>(n) < f ? n + 1 : n;
#endif
}

inline int32_t wrapadd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrapsub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// ceil16(a) = (a + 0xFFFF) >> 16: the smallest integer >= a / 65536.
inline int32_t ceil16(int32_t a) { return wrapadd(a, 0xFFFF) >> 16; }

// Texel index of 16.16 coordinates in a 256 x 256 image that repeats both ways.
inline uint32_t texel(uint32_t u, uint32_t v) { return ((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF); }

} // namespace raster
