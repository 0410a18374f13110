// printf-style formatting into a sink.
#ifndef DOSRT_FORMAT_H
#define DOSRT_FORMAT_H

#include <stdarg.h>
#include <stddef.h>

typedef struct FormatSink FormatSink;
struct FormatSink {
    void (*put)(FormatSink* sink, const char* text, size_t length);
};

// Formats as printf does (C99 conversions except %a), returns the number of
// characters produced.
int dosrt_format(FormatSink* sink, const char* format, va_list args);

#endif
