// printf's conversions: flags - + space # 0, width and precision (also *),
// lengths hh h l ll j z t L, conversions d i u o x X c s p n f F e E g G a A %.
// Float digits are exact and rounded to nearest with ties to even, as the
// native C library prints them. %Lf and kin print the value rounded to double.
#include "format.h"

#include <stdint.h>
#include <string.h>

#include "float_digits.h"

enum {
    FLAG_LEFT = 1,
    FLAG_PLUS = 2,
    FLAG_SPACE = 4,
    FLAG_ALT = 8,
    FLAG_ZERO = 16,
};

typedef struct Spec {
    int flags;
    int width;
    int precision; // -1: none
    char conversion;
} Spec;

typedef struct Output {
    FormatSink* sink;
    int count;
} Output;

static void emit(Output* out, const char* text, size_t length)
{
    if (length) {
        out->sink->put(out->sink, text, length);
        out->count += (int)length;
    }
}

static void emit_repeat(Output* out, char c, int times)
{
    char block[32];
    memset(block, c, sizeof block);
    while (times > 0) {
        int n = times < (int)sizeof block ? times : (int)sizeof block;
        emit(out, block, (size_t)n);
        times -= n;
    }
}

// Writes prefix (sign, 0x), zeros, body, with the width's padding.
static void emit_field(Output* out, const Spec* spec, const char* prefix, int zeros, const char* body, int body_length,
                       int zero_pad_allowed)
{
    int prefix_length = (int)strlen(prefix);
    int length = prefix_length + zeros + body_length;
    int pad = spec->width > length ? spec->width - length : 0;
    if (!(spec->flags & FLAG_LEFT) && !((spec->flags & FLAG_ZERO) && zero_pad_allowed))
        emit_repeat(out, ' ', pad);
    emit(out, prefix, (size_t)prefix_length);
    if (!(spec->flags & FLAG_LEFT) && (spec->flags & FLAG_ZERO) && zero_pad_allowed)
        emit_repeat(out, '0', pad);
    emit_repeat(out, '0', zeros);
    emit(out, body, (size_t)body_length);
    if (spec->flags & FLAG_LEFT)
        emit_repeat(out, ' ', pad);
}

static void format_integer(Output* out, const Spec* spec, uint64_t value, int negative)
{
    char c = spec->conversion;
    unsigned base = c == 'o' ? 8 : (c == 'x' || c == 'X' || c == 'p') ? 16 : 10;
    const char* symbols = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int n = 0;
    while (value) {
        digits[sizeof digits - 1 - n++] = symbols[value % base];
        value /= base;
    }
    const char* body = digits + sizeof digits - n;
    int zeros = spec->precision > n ? spec->precision - n : 0;
    if (spec->precision < 0 && n == 0)
        zeros = 1; // a plain 0
    char prefix[3] = {0};
    if (c == 'd' || c == 'i') {
        if (negative)
            prefix[0] = '-';
        else if (spec->flags & FLAG_PLUS)
            prefix[0] = '+';
        else if (spec->flags & FLAG_SPACE)
            prefix[0] = ' ';
    } else if (c == 'o') {
        if ((spec->flags & FLAG_ALT) && zeros == 0 && (n == 0 || body[0] != '0'))
            zeros = 1;
    } else if (c == 'p' || ((spec->flags & FLAG_ALT) && n > 0)) {
        prefix[0] = '0';
        prefix[1] = c == 'X' ? 'X' : 'x';
    }
    emit_field(out, spec, prefix, zeros, body, n, spec->precision < 0);
}

static void format_text(Output* out, const Spec* spec, const char* text)
{
    if (!text)
        text = spec->precision < 0 || spec->precision >= 6 ? "(null)" : "";
    size_t length = 0;
    if (spec->precision >= 0) {
        while (length < (size_t)spec->precision && text[length])
            length++;
    } else {
        length = strlen(text);
    }
    emit_field(out, spec, "", 0, text, (int)length, 0);
}

// A double's exact digits, rounded as a conversion needs them.
typedef struct FloatText {
    char digits[FLOAT_DIGITS_MAX];
    int n;      // significant digits
    int exp10;  // value = 0.digits * 10^exp10
} FloatText;

static char digit_at(const FloatText* t, int i) { return i >= 0 && i < t->n ? t->digits[i] : '0'; }

// The %f body: integer digits, point, precision fraction digits (any number
// of them: they go out in chunks).
static void put_fixed(Output* out, const FloatText* t, int precision, int point)
{
    char chunk[64];
    int used = 0;
#define PUT(ch)                                                                                                       \
    do {                                                                                                             \
        chunk[used++] = (ch);                                                                                        \
        if (used == (int)sizeof chunk) {                                                                             \
            emit(out, chunk, (size_t)used);                                                                          \
            used = 0;                                                                                                \
        }                                                                                                            \
    } while (0)
    if (t->exp10 <= 0) {
        PUT('0');
    } else {
        for (int i = 0; i < t->exp10; i++)
            PUT(digit_at(t, i));
    }
    if (point)
        PUT('.');
    for (int i = 0; i < precision; i++)
        PUT(digit_at(t, t->exp10 + i));
#undef PUT
    emit(out, chunk, (size_t)used);
}

static int fixed_length(const FloatText* t, int precision, int point)
{
    return (t->exp10 > 0 ? t->exp10 : 1) + (point ? 1 : 0) + precision;
}

static void format_float(Output* out, const Spec* spec, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    int negative = (int)(bits >> 63);
    char c = spec->conversion;
    int upper = c == 'F' || c == 'E' || c == 'G';
    char prefix[2] = {0};
    if (negative)
        prefix[0] = '-';
    else if (spec->flags & FLAG_PLUS)
        prefix[0] = '+';
    else if (spec->flags & FLAG_SPACE)
        prefix[0] = ' ';
    if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) {
        int is_nan = (bits & 0x000FFFFFFFFFFFFFull) != 0;
        const char* word = is_nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        emit_field(out, spec, prefix, 0, word, 3, 0);
        return;
    }
    FloatText local;
    FloatText* text = &local;
    text->n = 0;
    text->exp10 = 1;
    if (value != 0)
        text->n = float_digits(value, text->digits, &text->exp10);
    int precision = spec->precision < 0 ? 6 : spec->precision;
    int alt = (spec->flags & FLAG_ALT) != 0;
    char kind = (char)(c | 0x20); // f, e or g
    int strip = 0;
    if (kind == 'g') {
        int p = precision == 0 ? 1 : precision;
        int x;
        if (text->n == 0) {
            x = 0;
        } else {
            FloatText probe = *text;
            probe.n = float_digits_round(probe.digits, probe.n, &probe.exp10, p);
            x = probe.exp10 - 1;
        }
        if (p > x && x >= -4) {
            kind = 'f';
            precision = p - 1 - x;
        } else {
            kind = 'e';
            precision = p - 1;
        }
        strip = !alt;
    }
    if (kind == 'f') {
        if (text->n)
            text->n = float_digits_round(text->digits, text->n, &text->exp10, text->exp10 + precision);
        if (text->n == 0)
            text->exp10 = 1;
        if (strip) { // %g: drop the fraction's trailing zeros
            int last = text->n - text->exp10; // fraction digits that are significant
            precision = last > 0 ? (last < precision ? last : precision) : 0;
        }
        int point = precision > 0 || alt;
        int length = fixed_length(text, precision, point);
        int prefix_length = prefix[0] ? 1 : 0;
        int pad = spec->width > length + prefix_length ? spec->width - length - prefix_length : 0;
        int zero_pad = (spec->flags & FLAG_ZERO) && !(spec->flags & FLAG_LEFT);
        if (!(spec->flags & FLAG_LEFT) && !zero_pad)
            emit_repeat(out, ' ', pad);
        emit(out, prefix, (size_t)prefix_length);
        if (zero_pad)
            emit_repeat(out, '0', pad);
        put_fixed(out, text, precision, point);
        if (spec->flags & FLAG_LEFT)
            emit_repeat(out, ' ', pad);
        return;
    }
    // %e: d.ddde+XX
    int e10 = 0;
    if (text->n) {
        text->n = float_digits_round(text->digits, text->n, &text->exp10, precision + 1);
        e10 = text->exp10 - 1;
    }
    if (strip) {
        int significant = text->n > 1 ? text->n - 1 : 0;
        precision = significant < precision ? significant : precision;
    }
    char body[FLOAT_DIGITS_MAX + 16];
    int length = 0;
    int extra_zeros = 0; // digits past the exact expansion are zeros
    if (precision > FLOAT_DIGITS_MAX) {
        extra_zeros = precision - FLOAT_DIGITS_MAX;
        precision = FLOAT_DIGITS_MAX;
    }
    body[length++] = text->n ? text->digits[0] : '0';
    if (precision > 0 || alt)
        body[length++] = '.';
    for (int i = 1; i <= precision; i++)
        body[length++] = i < text->n ? text->digits[i] : '0';
    char tail[8];
    int tail_length = 0;
    tail[tail_length++] = upper ? 'E' : 'e';
    tail[tail_length++] = e10 < 0 ? '-' : '+';
    int magnitude = e10 < 0 ? -e10 : e10;
    if (magnitude >= 100)
        tail[tail_length++] = (char)('0' + magnitude / 100);
    tail[tail_length++] = (char)('0' + magnitude / 10 % 10);
    tail[tail_length++] = (char)('0' + magnitude % 10);
    int prefix_length = prefix[0] ? 1 : 0;
    int total = prefix_length + length + extra_zeros + tail_length;
    int pad = spec->width > total ? spec->width - total : 0;
    int zero_pad = (spec->flags & FLAG_ZERO) && !(spec->flags & FLAG_LEFT);
    if (!(spec->flags & FLAG_LEFT) && !zero_pad)
        emit_repeat(out, ' ', pad);
    emit(out, prefix, (size_t)prefix_length);
    if (zero_pad)
        emit_repeat(out, '0', pad);
    emit(out, body, (size_t)length);
    emit_repeat(out, '0', extra_zeros);
    emit(out, tail, (size_t)tail_length);
    if (spec->flags & FLAG_LEFT)
        emit_repeat(out, ' ', pad);
}

// %a: 0x1.hhhp+d (0x0.hhhp-1022 for subnormals), rounded to the precision's
// hex digits with ties to even.
static void format_hex_float(Output* out, const Spec* spec, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    int upper = spec->conversion == 'A';
    char prefix[4] = {0};
    int n = 0;
    if (bits >> 63)
        prefix[n++] = '-';
    else if (spec->flags & FLAG_PLUS)
        prefix[n++] = '+';
    else if (spec->flags & FLAG_SPACE)
        prefix[n++] = ' ';
    int biased = (int)((bits >> 52) & 0x7FF);
    uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;
    if (biased == 0x7FF) {
        const char* word = fraction ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        emit_field(out, spec, prefix, 0, word, 3, 0);
        return;
    }
    prefix[n++] = '0';
    prefix[n++] = upper ? 'X' : 'x';
    int exponent = biased ? biased - 1023 : (fraction ? -1022 : 0);
    uint64_t full = ((uint64_t)(biased != 0) << 52) | fraction; // lead digit and 13 fraction digits
    int digits = 13;
    if (spec->precision < 0) {
        while (digits > 0 && !((full >> (4 * (13 - digits))) & 0xF))
            digits--;
    } else if (spec->precision < 13) {
        digits = spec->precision;
        int drop = 4 * (13 - digits);
        uint64_t rest = full & ((1ull << drop) - 1), half = 1ull << (drop - 1);
        full >>= drop;
        if (rest > half || (rest == half && (full & 1)))
            full++; // may carry into the lead digit: 0x2p+0
        full <<= drop;
    }
    const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char body[40];
    int length = 0;
    body[length++] = symbols[full >> 52];
    int shown = spec->precision > digits ? spec->precision : digits;
    if (shown > 0 || (spec->flags & FLAG_ALT))
        body[length++] = '.';
    for (int i = 0; i < digits; i++)
        body[length++] = symbols[(full >> (48 - 4 * i)) & 0xF];
    int trailing = shown - digits; // zeros past the 13 digits
    char tail[8];
    int tail_length = 0;
    tail[tail_length++] = upper ? 'P' : 'p';
    tail[tail_length++] = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    char decimal[6];
    int d = 0;
    do {
        decimal[d++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (d > 0)
        tail[tail_length++] = decimal[--d];
    int total = n + length + trailing + tail_length;
    int pad = spec->width > total ? spec->width - total : 0;
    int zero_pad = (spec->flags & FLAG_ZERO) && !(spec->flags & FLAG_LEFT);
    if (!(spec->flags & FLAG_LEFT) && !zero_pad)
        emit_repeat(out, ' ', pad);
    emit(out, prefix, (size_t)n);
    if (zero_pad)
        emit_repeat(out, '0', pad);
    emit(out, body, (size_t)length);
    emit_repeat(out, '0', trailing);
    emit(out, tail, (size_t)tail_length);
    if (spec->flags & FLAG_LEFT)
        emit_repeat(out, ' ', pad);
}

int dosrt_format(FormatSink* sink, const char* format, va_list args)
{
    Output out = {sink, 0};
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* start = p;
            while (*p && *p != '%')
                p++;
            emit(&out, start, (size_t)(p - start));
            continue;
        }
        const char* start = p++;
        Spec spec = {0, 0, -1, 0};
        for (;; p++) {
            if (*p == '-')
                spec.flags |= FLAG_LEFT;
            else if (*p == '+')
                spec.flags |= FLAG_PLUS;
            else if (*p == ' ')
                spec.flags |= FLAG_SPACE;
            else if (*p == '#')
                spec.flags |= FLAG_ALT;
            else if (*p == '0')
                spec.flags |= FLAG_ZERO;
            else
                break;
        }
        if (*p == '*') {
            spec.width = va_arg(args, int);
            if (spec.width < 0) {
                spec.flags |= FLAG_LEFT;
                spec.width = -spec.width;
            }
            p++;
        } else {
            while (*p >= '0' && *p <= '9')
                spec.width = spec.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            p++;
            spec.precision = 0;
            if (*p == '*') {
                spec.precision = va_arg(args, int);
                if (spec.precision < 0)
                    spec.precision = -1;
                p++;
            } else {
                while (*p >= '0' && *p <= '9')
                    spec.precision = spec.precision * 10 + (*p++ - '0');
            }
        }
        // Length: the argument's size in bytes (0: int), or 'L'.
        int size = 0, long_double = 0;
        if (*p == 'h') {
            size = p[1] == 'h' ? 1 : 2;
            p += p[1] == 'h' ? 2 : 1;
        } else if (*p == 'l') {
            size = p[1] == 'l' ? 8 : (int)sizeof(long);
            p += p[1] == 'l' ? 2 : 1;
        } else if (*p == 'j' || *p == 'q') {
            size = 8;
            p++;
        } else if (*p == 'z' || *p == 't') {
            size = (int)sizeof(size_t);
            p++;
        } else if (*p == 'L') {
            long_double = 1;
            size = 8;
            p++;
        }
        spec.conversion = *p;
        switch (*p) {
        case 'd':
        case 'i': {
            int64_t v;
            if (size == 8)
                v = va_arg(args, long long);
            else if (size == (int)sizeof(long))
                v = va_arg(args, long);
            else
                v = va_arg(args, int);
            if (size == 1)
                v = (signed char)v;
            else if (size == 2)
                v = (short)v;
            uint64_t magnitude = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
            format_integer(&out, &spec, magnitude, v < 0);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t v;
            if (size == 8)
                v = va_arg(args, unsigned long long);
            else if (size == (int)sizeof(long))
                v = va_arg(args, unsigned long);
            else
                v = va_arg(args, unsigned);
            if (size == 1)
                v = (unsigned char)v;
            else if (size == 2)
                v = (unsigned short)v;
            format_integer(&out, &spec, v, 0);
            break;
        }
        case 'p': {
            void* v = va_arg(args, void*);
            if (!v) {
                spec.precision = -1;
                format_text(&out, &spec, "(nil)");
            } else {
                format_integer(&out, &spec, (uintptr_t)v, 0);
            }
            break;
        }
        case 'c': {
            char ch = (char)va_arg(args, int);
            emit_field(&out, &spec, "", 0, &ch, 1, 0);
            break;
        }
        case 's':
            format_text(&out, &spec, va_arg(args, const char*));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            double v = long_double ? (double)va_arg(args, long double) : va_arg(args, double);
            format_float(&out, &spec, v);
            break;
        }
        case 'a':
        case 'A': {
            double v = long_double ? (double)va_arg(args, long double) : va_arg(args, double);
            format_hex_float(&out, &spec, v);
            break;
        }
        case 'n': {
            void* target = va_arg(args, void*);
            if (size == 1)
                *(signed char*)target = (signed char)out.count;
            else if (size == 2)
                *(short*)target = (short)out.count;
            else if (size == 8)
                *(long long*)target = out.count;
            else if (size == (int)sizeof(long))
                *(long*)target = out.count;
            else
                *(int*)target = out.count;
            break;
        }
        case '%':
            emit(&out, "%", 1);
            break;
        default: // unknown: print it as it stands
            if (!*p) {
                emit(&out, start, (size_t)(p - start));
                return out.count;
            }
            emit(&out, start, (size_t)(p + 1 - start));
            break;
        }
        p++;
    }
    return out.count;
}
