// sscanf: conversions d i u o x X c s [ n p and the floats e f g (with a, E,
// F, G); * suppression, widths, lengths hh h l ll j z t L.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "chars.h"
#include "export.h"

// Scans text by walking the format and the input side by side, storing a value for each conversion
// that matches. Numbers are cut to their width by limited and then parsed by the strto* functions,
// whose end pointer tells how far the input moves on. Integers then pass through store_integer,
// which writes as many bytes as the length modifier asked for. A mismatch leaves the main loop,
// and the count of values stored so far is returned.
static void store_integer(void* target, int size, uint64_t value)
{
    switch (size) {
    case 1: *(unsigned char*)target = (unsigned char)value; break;
    case 2: *(unsigned short*)target = (unsigned short)value; break;
    case 8: *(unsigned long long*)target = value; break;
    // Size 0 means that no length modifier was given and stores an int. The l modifier also ends
    // here where long is as wide as int.
    default:
        if (size == (int)sizeof(long) && size != (int)sizeof(int))
            *(unsigned long*)target = (unsigned long)value;
        else
            *(unsigned*)target = (unsigned)value;
    }
}

// Copies at most width characters of s (0: no limit) into a scratch buffer
// so that strto* stops at the width.
static const char* limited(const char* s, int width, char* scratch, size_t size)
{
    // Without a width the input itself is returned, uncopied. Callers therefore advance by end -
    // text, which is right for both the input and the copy.
    if (width <= 0)
        return s;
    size_t n = 0;
    // Stops at the width, at the end of the input or when only the zero still fits. With "%3d" on
    // "12345" the copy is "123", and the next conversion starts at "45".
    while (n < (size_t)width && n + 1 < size && s[n])
        n++;
    memcpy(scratch, s, n);
    scratch[n] = 0;
    return scratch;
}

// For example, "%d:%2s" on "7:abc" stores 7, matches the colon, stores "ab" and returns 2.
int RT(vsscanf)(const char* input, const char* format, va_list args)
{
    const char* s = input;
    int assigned = 0;
    const char* f = format;
    while (*f) {
        // A blank in the format matches any run of blanks in the input, including none.
        if (char_is_space((unsigned char)*f)) {
            while (char_is_space((unsigned char)*f))
                f++;
            while (char_is_space((unsigned char)*s))
                s++;
            continue;
        }
        // An ordinary character must match exactly. For %% the format moves to the second percent
        // sign, and blanks before the input's percent sign are skipped.
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                f++;
                while (char_is_space((unsigned char)*s))
                    s++;
            }
            if (*s != *f)
                break;
            s++;
            f++;
            continue;
        }
        f++;
        int suppress = 0, width = 0, size = 0, float_size = 4;
        if (*f == '*') {
            suppress = 1;
            f++;
        }
        while (char_is_digit((unsigned char)*f))
            width = width * 10 + (*f++ - '0');
        if (*f == 'h') {
            size = f[1] == 'h' ? 1 : 2;
            f += f[1] == 'h' ? 2 : 1;
        } else if (*f == 'l') {
            size = f[1] == 'l' ? 8 : (int)sizeof(long);
            float_size = 8;
            f += f[1] == 'l' ? 2 : 1;
        } else if (*f == 'L') {
            size = 8;
            float_size = (int)sizeof(long double);
            f++;
        } else if (*f == 'j' || *f == 'q') {
            size = 8;
            f++;
        } else if (*f == 'z' || *f == 't') {
            size = (int)sizeof(size_t);
            f++;
        }
        char c = *f++;
        // Handled before the end-of-input test so that it also works when the input is used up. It
        // stores the characters consumed so far and does not add to the count.
        if (c == 'n') {
            if (!suppress)
                store_integer(va_arg(args, void*), size, (uint64_t)(s - input));
            continue;
        }
        // c and [ take blanks as data, so leading blanks are skipped for the others only.
        if (c != 'c' && c != '[')
            while (char_is_space((unsigned char)*s))
                s++;
        if (!*s)
            return assigned == 0 ? EOF : assigned;
        char scratch[400];
        if (c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X' || c == 'p') {
            // Base 0 lets strtoll choose by prefix: %i reads "0x1F" as 31 and "010" as 8.
            int base = c == 'd' || c == 'u' ? 10 : c == 'i' ? 0 : c == 'o' ? 8 : 16;
            const char* text = limited(s, width, scratch, sizeof scratch);
            char* end;
            uint64_t value = c == 'd' || c == 'i' ? (uint64_t)RT(strtoll)(text, &end, base)
                                                  : (uint64_t)RT(strtoull)(text, &end, base);
            if (end == text)
                break;
            s += end - text;
            if (!suppress) {
                if (c == 'p')
                    *va_arg(args, void**) = (void*)(uintptr_t)value;
                else
                    store_integer(va_arg(args, void*), size, value);
                assigned++;
            }
        } else if (c == 'e' || c == 'f' || c == 'g' || c == 'a' || c == 'E' || c == 'F' || c == 'G' || c == 'A') {
            const char* text = limited(s, width, scratch, sizeof scratch);
            char* end;
            double value = RT(strtod)(text, &end);
            if (end == text)
                break;
            s += end - text;
            if (!suppress) {
                void* target = va_arg(args, void*);
                if (float_size > 8)
                    *(long double*)target = value;
                else if (float_size == 8)
                    *(double*)target = value;
                else
                    *(float*)target = (float)value;
                assigned++;
            }
        } else if (c == 's' || c == 'c' || c == '[') {
            unsigned char set[256];
            if (c == '[') {
                int invert = *f == '^';
                if (invert)
                    f++;
                // Every entry starts as 0, or as 1 for an inverted set, and the listed characters
                // then get the opposite value.
                memset(set, invert, sizeof set);
                // A bracket directly after the opening one, or after ^, is a member of the set and
                // not its end.
                if (*f == ']')
                    set[(unsigned char)*f++] = (unsigned char)!invert;
                while (*f && *f != ']') {
                    // A dash makes a range only between two characters, so in [a-] it stands for
                    // itself. The counter is an int so that a range ending at 255 can finish.
                    if (f[1] == '-' && f[2] && f[2] != ']') {
                        for (int ch = (unsigned char)f[0]; ch <= (unsigned char)f[2]; ch++)
                            set[ch] = (unsigned char)!invert;
                        f += 3;
                    } else {
                        set[(unsigned char)*f++] = (unsigned char)!invert;
                    }
                }
                if (*f == ']')
                    f++;
            }
            // Plain %c reads one character; -1 means no limit for s and [.
            int limit = width > 0 ? width : (c == 'c' ? 1 : -1);
            char* target = suppress ? NULL : va_arg(args, char*);
            int n = 0;
            while (s[n] && (limit < 0 || n < limit)) {
                unsigned char ch = (unsigned char)s[n];
                if ((c == 's' && char_is_space(ch)) || (c == '[' && !set[ch]))
                    break;
                if (target)
                    target[n] = (char)ch;
                n++;
            }
            // %c needs its full width: "%3c" on "ab" finds two characters and stops the scan.
            if (n == 0 || (c == 'c' && n < limit))
                break;
            // The target needs one byte more than the width for this zero; %c gets none.
            if (target && c != 'c')
                target[n] = 0;
            s += n;
            if (target)
                assigned++;
        } else {
            break;
        }
    }
    return assigned;
}

int RT(sscanf)(const char* input, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = RT(vsscanf)(input, format, args);
    va_end(args);
    return count;
}
