// The printf family that writes into memory.
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#include "export.h"
#include "format.h"

// Formats into memory by giving dosrt_format a sink that appends each piece to a buffer and drops
// what does not fit. The other entry points all end in vsnprintf, which adds the terminating zero.
typedef struct BufferSink {
    FormatSink sink;
    char* buffer;
    size_t capacity; // characters that fit before the terminating zero
    size_t used;
} BufferSink;

static void buffer_put(FormatSink* sink, const char* text, size_t length)
{
    // The cast works because sink is the first member.
    BufferSink* b = (BufferSink*)sink;
    for (size_t i = 0; i < length && b->used < b->capacity; i++)
        b->buffer[b->used++] = text[i];
}

int RT(vsnprintf)(char* buffer, size_t size, const char* format, va_list args)
{
    // A size of 5 leaves room for 4 characters; with size 0 the buffer is never touched.
    BufferSink b = {{buffer_put}, buffer, size ? size - 1 : 0, 0};
    int count = dosrt_format(&b.sink, format, args);
    if (size)
        buffer[b.used] = 0;
    return count;
}

int RT(snprintf)(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = RT(vsnprintf)(buffer, size, format, args);
    va_end(args);
    return count;
}

int RT(vsprintf)(char* buffer, const char* format, va_list args)
{
    // The bound is too large to act as one, so the caller must provide enough room.
    return RT(vsnprintf)(buffer, (size_t)-1 / 2, format, args);
}

int RT(sprintf)(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = RT(vsprintf)(buffer, format, args);
    va_end(args);
    return count;
}
