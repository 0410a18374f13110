// string.h: the copy, fill and compare functions use the string
// instructions, the rest are plain loops.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "chars.h"
#include "export.h"

// Copies, fills, compares and searches raw memory and zero-terminated strings, with no state kept
// between calls. The string functions that write first measure their source with RT(strlen) or
// RT(strnlen) and then pass RT(memcpy) an exact byte count. Destinations must have room for the
// result, since no capacity is checked; only the two duplicating functions allocate, and their
// caller owns the block.
void* RT(memcpy)(void* restrict destination, const void* restrict source, size_t n)
{
    void* d = destination;
    size_t words = n >> 2;
    // The first rep leaves ECX at 0, so the tail count is loaded before the byte copy: n = 11
    // moves 2 dwords, then 3 bytes.
    __asm__ volatile("rep movsl\n\t"
                     "mov %3, %%ecx\n\t"
                     "rep movsb"
                     : "+D"(d), "+S"(source), "+c"(words)
                     : "r"((unsigned)(n & 3))
                     : "memory");
    return destination;
}

void* RT(memmove)(void* destination, const void* source, size_t n)
{
    unsigned char* d = destination;
    const unsigned char* s = source;
    // A lower destination may overlap, because RT(memcpy) works upward and reads each dword before
    // overwriting it. n = 0 always takes this branch, so n - 1 below cannot wrap.
    if (d <= s || d >= s + n)
        return RT(memcpy)(destination, source, n);
    // Overlapping with the destination above: copy from the end down.
    d += n - 1;
    s += n - 1;
    // The direction flag must be clear again afterwards: compiled code and the other string
    // instructions here count on moving upward.
    __asm__ volatile("std\n\t"
                     "rep movsb\n\t"
                     "cld"
                     : "+D"(d), "+S"(s), "+c"(n)
                     :
                     : "memory");
    return destination;
}

void* RT(memset)(void* destination, int value, size_t n)
{
    void* d = destination;
    // Repeats the low byte in all four positions, so 0x1AB gives 0xABABABAB; the byte tail then
    // stores AL, the same value.
    uint32_t pattern = (unsigned char)value * 0x01010101u;
    size_t words = n >> 2;
    __asm__ volatile("rep stosl\n\t"
                     "mov %3, %%ecx\n\t"
                     "rep stosb"
                     : "+D"(d), "+c"(words)
                     : "a"(pattern), "r"((unsigned)(n & 3))
                     : "memory");
    return destination;
}

int RT(memcmp)(const void* a, const void* b, size_t n)
{
    const unsigned char* x = a;
    const unsigned char* y = b;
    // Whole words with one string instruction up to the first that differs,
    // then its bytes (or the tail after the last word) one by one.
    size_t rest = n & 3;
    size_t words = n >> 2;
    // With a count of 0, repe cmpsl would compare nothing and leave the flags stale, making differ
    // meaningless.
    if (words > 0) {
        _Bool differ;
        __asm__ volatile("repe cmpsl" : "+S"(x), "+D"(y), "+c"(words), "=@ccne"(differ) : : "memory");
        if (differ) {
            // The instruction has already stepped past the differing dword, so back up and find
            // the byte. The dwords themselves can't give the order, as their lowest-addressed byte
            // is the least significant.
            x -= 4;
            y -= 4;
            rest = 4;
        }
    }
    for (size_t i = 0; i < rest; i++)
        if (x[i] != y[i])
            return x[i] - y[i];
    return 0;
}

int RT(bcmp)(const void* a, const void* b, size_t n) { return RT(memcmp)(a, b, n); }

void* RT(memchr)(const void* s, int c, size_t n)
{
    const unsigned char* p = s;
    for (size_t i = 0; i < n; i++)
        if (p[i] == (unsigned char)c)
            return (void*)(p + i);
    return NULL;
}

size_t RT(strlen)(const char* s)
{
    const char* p = s;
    while (*p)
        p++;
    return (size_t)(p - s);
}

size_t RT(strnlen)(const char* s, size_t limit)
{
    size_t n = 0;
    while (n < limit && s[n])
        n++;
    return n;
}

int RT(strcmp)(const char* a, const char* b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    // Compared as unsigned, so characters from 0x80 up sort after ASCII.
    return (unsigned char)*a - (unsigned char)*b;
}

int RT(strncmp)(const char* a, const char* b, size_t n)
{
    for (; n > 0; n--, a++, b++)
        if (*a != *b || !*a)
            return (unsigned char)*a - (unsigned char)*b;
    return 0;
}

int RT(strcasecmp)(const char* a, const char* b)
{
    for (;; a++, b++) {
        int x = char_lower((unsigned char)*a), y = char_lower((unsigned char)*b);
        if (x != y || !x)
            return x - y;
    }
}

int RT(strncasecmp)(const char* a, const char* b, size_t n)
{
    for (; n > 0; n--, a++, b++) {
        int x = char_lower((unsigned char)*a), y = char_lower((unsigned char)*b);
        if (x != y || !x)
            return x - y;
    }
    return 0;
}

char* RT(strcpy)(char* restrict d, const char* restrict s)
{
    RT(memcpy)(d, s, RT(strlen)(s) + 1);
    return d;
}

char* RT(strncpy)(char* restrict d, const char* restrict s, size_t n)
{
    // A source of n or more characters fills the field and leaves no terminator; a shorter one is
    // padded with zeros up to n.
    size_t length = RT(strnlen)(s, n);
    RT(memcpy)(d, s, length);
    RT(memset)(d + length, 0, n - length);
    return d;
}

char* RT(strcat)(char* restrict d, const char* restrict s)
{
    RT(strcpy)(d + RT(strlen)(d), s);
    return d;
}

char* RT(strncat)(char* restrict d, const char* restrict s, size_t n)
{
    char* end = d + RT(strlen)(d);
    size_t length = RT(strnlen)(s, n);
    RT(memcpy)(end, s, length);
    // The terminator comes on top of the n characters, so up to n + 1 bytes are written from the
    // old end.
    end[length] = 0;
    return d;
}

char* RT(strchr)(const char* s, int c)
{
    for (;; s++) {
        // Tested before the end check, so searching for 0 finds the terminator.
        if (*s == (char)c)
            return (char*)s;
        if (!*s)
            return NULL;
    }
}

char* RT(strrchr)(const char* s, int c)
{
    const char* found = NULL;
    for (;; s++) {
        if (*s == (char)c)
            found = s;
        if (!*s)
            return (char*)found;
    }
}

char* RT(strstr)(const char* haystack, const char* needle)
{
    size_t n = RT(strlen)(needle);
    for (; *haystack; haystack++)
        if (RT(strncmp)(haystack, needle, n) == 0)
            return (char*)haystack;
    // Reached with an empty needle only if the haystack is empty too; otherwise the zero-length
    // compare matched at its first character.
    return n == 0 ? (char*)haystack : NULL;
}

size_t RT(strspn)(const char* s, const char* accept)
{
    size_t n = 0;
    // The end test must come first: RT(strchr) would find 0 in accept and the loop would run past
    // the terminator.
    while (s[n] && RT(strchr)(accept, s[n]))
        n++;
    return n;
}

size_t RT(strcspn)(const char* s, const char* reject)
{
    size_t n = 0;
    while (s[n] && !RT(strchr)(reject, s[n]))
        n++;
    return n;
}

char* RT(strpbrk)(const char* s, const char* accept)
{
    s += RT(strcspn)(s, accept);
    return *s ? (char*)s : NULL;
}

char* RT(strdup)(const char* s)
{
    size_t n = RT(strlen)(s) + 1;
    char* copy = RT(malloc)(n);
    return copy ? RT(memcpy)(copy, s, n) : NULL;
}

char* RT(strndup)(const char* s, size_t limit)
{
    size_t n = RT(strnlen)(s, limit);
    char* copy = RT(malloc)(n + 1);
    if (!copy)
        return NULL;
    RT(memcpy)(copy, s, n);
    copy[n] = 0;
    return copy;
}
