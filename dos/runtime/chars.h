// Character classes of the C locale, for the runtime's own parsers.
#ifndef DOSRT_CHARS_H
#define DOSRT_CHARS_H

static inline int char_is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static inline int char_is_digit(int c) { return c >= '0' && c <= '9'; }
static inline int char_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The value of c as a digit of any base up to 36; 99 for none.
static inline int char_digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char_lower(c);
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return 99;
}

#endif
