// stdio over DOS handles (dos_files.h; the native tests supply a memory
// file system instead). A stream has one buffer, used for reading or for
// writing at a time: stdout is flushed at each newline, stderr is
// unbuffered, files are fully buffered. This file defines FILE itself, so it
// does not include <stdio.h>.
#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dos_files.h"
#include "export.h"
#include "format.h"

// Keeps its streams in a fixed table and moves data between callers, stream buffers and DOS
// handles. Character and string input goes through fread, and output, formatted text included,
// through fwrite; these two switch a stream between reading and writing. Before a switch, pending
// output is flushed or read-ahead is given back by a seek, so the handle stands where the caller
// expects. Failures are kept in the stream's error flag, which the formatted output functions and
// fclose consult.
int RT(vsnprintf)(char* buffer, size_t size, const char* format, va_list args);
int RT(snprintf)(char* buffer, size_t size, const char* format, ...);
char* RT(strerror)(int code);

#define EOF (-1)
#define BUFFER_BYTES 4096
#define MAX_STREAMS 20

enum { MODE_READ = 1, MODE_WRITE = 2, MODE_APPEND = 4 };
enum { UNBUFFERED, LINE_BUFFERED, FULLY_BUFFERED };

// While reading, the bytes from position up to fill are still unread. While writing, fill is 0 and
// position counts the bytes waiting to go out. The handle stands after the read-ahead in the first
// case and before the waiting bytes in the second.
struct _IO_FILE {
    int open;
    int handle;
    int mode;
    int buffering;
    int eof, error;
    unsigned char* buffer;
    size_t capacity;
    size_t position; // next byte in the buffer
    size_t fill;     // bytes read into the buffer (reading)
    int writing;     // the buffer holds bytes to write (position of them)
    int pushed;      // ungetc's byte, or EOF
    unsigned char own[BUFFER_BYTES]; // used unless unbuffered
};

typedef struct _IO_FILE FILE;

// The first three slots are bound to handles 0, 1 and 2. The rest are zero and so count as free.
static FILE streams[MAX_STREAMS] = {
    {1, 0, MODE_READ, FULLY_BUFFERED, 0, 0, NULL, 0, 0, 0, 0, EOF, {0}},
    {1, 1, MODE_WRITE, LINE_BUFFERED, 0, 0, NULL, 0, 0, 0, 0, EOF, {0}},
    {1, 2, MODE_WRITE, UNBUFFERED, 0, 0, NULL, 0, 0, 0, 0, EOF, {0}},
};

FILE* RT(stdin) = &streams[0];
FILE* RT(stdout) = &streams[1];
FILE* RT(stderr) = &streams[2];

// Sets up the buffer at first use, since table entries start with a null one. Capacity 0 makes
// every transfer of an unbuffered stream count as too large to buffer.
static void prepare(FILE* f)
{
    if (!f->buffer) {
        f->buffer = f->own;
        f->capacity = f->buffering == UNBUFFERED ? 0 : sizeof f->own;
    }
}

static int write_all(FILE* f, const unsigned char* bytes, size_t n)
{
    while (n > 0) {
        long done = dos_write(f->handle, bytes, n);
        if (done <= 0) { // a full disk writes short
            if (done == 0)
                errno = ENOSPC;
            f->error = 1;
            return EOF;
        }
        bytes += done;
        n -= (size_t)done;
    }
    return 0;
}

static int flush_writes(FILE* f)
{
    if (!f->writing)
        return 0;
    // The state is cleared before the write, so bytes that fail to go out are dropped and not
    // tried again; the error flag remembers the failure.
    f->writing = 0;
    size_t n = f->position;
    f->position = 0;
    return write_all(f, f->buffer, n);
}

// Drops read-ahead, moving the handle back to the stream's position.
static int drop_reads(FILE* f)
{
    // With 4096 bytes read and 100 consumed, the handle goes back 3996 bytes. A pushed-back byte
    // counts as one more unread byte.
    long ahead = (long)(f->fill - f->position) + (f->pushed != EOF);
    f->position = f->fill = 0;
    f->pushed = EOF;
    if (ahead && dos_seek(f->handle, -ahead, 1) < 0) {
        f->error = 1;
        return EOF;
    }
    return 0;
}

int RT(fflush)(FILE* f)
{
    if (!f) {
        int result = 0;
        // One failure does not stop the loop, so the remaining streams are still flushed.
        // Read-ahead is left alone.
        for (int i = 0; i < MAX_STREAMS; i++)
            if (streams[i].open && flush_writes(&streams[i]))
                result = EOF;
        return result;
    }
    return f->writing ? flush_writes(f) : 0;
}

size_t RT(fwrite)(const void* data, size_t size, size_t count, FILE* f)
{
    size_t bytes = size * count;
    if (!bytes)
        return 0;
    if (!(f->mode & MODE_WRITE)) {
        f->error = 1;
        errno = EBADF;
        return 0;
    }
    prepare(f);
    if (!f->writing && (f->fill || f->pushed != EOF) && drop_reads(f))
        return 0;
    // Appending moves to the end at the first write after a flush. Later writes that join the same
    // buffer need no new seek.
    if (f->mode & MODE_APPEND && !f->writing && dos_seek(f->handle, 0, 2) < 0) {
        f->error = 1;
        return 0;
    }
    const unsigned char* p = data;
    if (bytes >= f->capacity) { // larger than the buffer: straight through
        // Waiting bytes go first to keep the output in order.
        if (flush_writes(f) || write_all(f, p, bytes))
            return 0;
        return count;
    }
    // With 4000 bytes waiting, 200 more would pass 4096, so the 4000 are written and the 200 start
    // a new buffer.
    if (f->position + bytes > f->capacity && flush_writes(f))
        return 0;
    memcpy(f->buffer + f->position, p, bytes);
    f->position += bytes;
    f->writing = 1;
    // A newline anywhere in the data sends the whole buffer, including text after the newline.
    if (f->buffering == LINE_BUFFERED && memchr(p, '\n', bytes) && flush_writes(f))
        return 0;
    return count;
}

// Refills the read buffer; 0 at the end or on an error.
static size_t refill(FILE* f)
{
    if (f->writing && flush_writes(f))
        return 0;
    f->position = f->fill = 0;
    long got = dos_read(f->handle, f->buffer, f->capacity);
    if (got < 0) {
        f->error = 1;
        return 0;
    }
    if (got == 0)
        f->eof = 1;
    f->fill = (size_t)got;
    return f->fill;
}

size_t RT(fread)(void* data, size_t size, size_t count, FILE* f)
{
    size_t bytes = size * count;
    if (!bytes)
        return 0;
    if (!(f->mode & MODE_READ)) {
        f->error = 1;
        errno = EBADF;
        return 0;
    }
    prepare(f);
    if (f->writing && flush_writes(f))
        return 0;
    unsigned char* p = data;
    size_t done = 0;
    // The pushed-back byte comes before anything in the buffer.
    if (f->pushed != EOF) {
        p[done++] = (unsigned char)f->pushed;
        f->pushed = EOF;
    }
    while (done < bytes) {
        size_t buffered = f->fill - f->position;
        if (buffered) {
            size_t take = buffered < bytes - done ? buffered : bytes - done;
            memcpy(p + done, f->buffer + f->position, take);
            f->position += take;
            done += take;
            continue;
        }
        // The buffer is empty here, so bypassing it cannot reorder data. Asked for 5000 bytes with
        // 1000 buffered, the loop copies those, then refills for the other 4000. Unbuffered
        // streams always take this branch, which matters because a refill of capacity 0 would look
        // like the end of the file.
        if (bytes - done >= f->capacity) { // large reads go straight to the caller
            long got = dos_read(f->handle, p + done, bytes - done);
            if (got < 0)
                f->error = 1;
            else if (got == 0)
                f->eof = 1;
            if (got <= 0)
                break;
            done += (size_t)got;
            continue;
        }
        if (!refill(f))
            break;
    }
    // An incomplete last item is not counted: 10 bytes in items of 4 give 2.
    return done / size;
}

int RT(fgetc)(FILE* f)
{
    // Being unsigned, a byte of 0xFF comes back as 255 and stays distinct from EOF.
    unsigned char c;
    return RT(fread)(&c, 1, 1, f) == 1 ? c : EOF;
}

int RT(getc)(FILE* f) { return RT(fgetc)(f); }
int RT(getchar)(void) { return RT(fgetc)(RT(stdin)); }

int RT(ungetc)(int c, FILE* f)
{
    // There is room for one byte; another is refused until that one is read or a seek discards it.
    if (c == EOF || f->pushed != EOF)
        return EOF;
    f->pushed = (unsigned char)c;
    f->eof = 0;
    return (unsigned char)c;
}

char* RT(fgets)(char* s, int n, FILE* f)
{
    int i = 0;
    // Leaves room for the zero, so at most n - 1 bytes are taken. A newline ends the line and is
    // kept in it.
    while (i + 1 < n) {
        int c = RT(fgetc)(f);
        if (c == EOF)
            break;
        s[i++] = (char)c;
        if (c == '\n')
            break;
    }
    if (i == 0 || f->error)
        return NULL;
    s[i] = 0;
    return s;
}

int RT(fputc)(int c, FILE* f)
{
    unsigned char byte = (unsigned char)c;
    return RT(fwrite)(&byte, 1, 1, f) == 1 ? byte : EOF;
}

int RT(putc)(int c, FILE* f) { return RT(fputc)(c, f); }
int RT(putchar)(int c) { return RT(fputc)(c, RT(stdout)); }

int RT(fputs)(const char* s, FILE* f)
{
    size_t n = strlen(s);
    // An empty string succeeds, as 0 bytes written equals its length.
    return RT(fwrite)(s, 1, n, f) == n ? 0 : EOF;
}

int RT(puts)(const char* s) { return RT(fputs)(s, RT(stdout)) == EOF || RT(fputc)('\n', RT(stdout)) == EOF ? EOF : 0; }

FILE* RT(fdopen)(int handle, const char* mode)
{
    int flags = mode[0] == 'r' ? MODE_READ : mode[0] == 'a' ? MODE_WRITE | MODE_APPEND : MODE_WRITE;
    if (strchr(mode, '+'))
        flags |= MODE_READ | MODE_WRITE;
    // The slots below 3 belong to the standard streams.
    for (int i = 3; i < MAX_STREAMS; i++) {
        FILE* f = &streams[i];
        if (!f->open) {
            // Clears everything up to own, which must therefore stay the last member. The null
            // buffer makes prepare set the stream up again.
            memset(f, 0, sizeof *f - sizeof f->own);
            f->open = 1;
            f->handle = handle;
            f->mode = flags;
            f->buffering = FULLY_BUFFERED;
            // Zero would mean a pushed-back zero byte, so "none" has to be set explicitly.
            f->pushed = EOF;
            return f;
        }
    }
    errno = EMFILE;
    return NULL;
}

FILE* RT(fopen)(const char* path, const char* mode)
{
    int handle;
    int plus = strchr(mode, '+') != NULL;
    switch (mode[0]) {
    case 'r': handle = dos_open(path, plus ? DOS_READ_WRITE : DOS_READ); break;
    case 'w': handle = dos_create(path); break;
    case 'a':
        // An existing file is opened with its contents kept and created only if missing. The move
        // to its end is left to fwrite.
        handle = dos_open(path, plus ? DOS_READ_WRITE : DOS_WRITE);
        if (handle < 0 && errno == ENOENT)
            handle = dos_create(path);
        break;
    default: errno = EINVAL; return NULL;
    }
    if (handle < 0)
        return NULL;
    FILE* f = RT(fdopen)(handle, mode);
    // With no free slot nobody else would own the handle, so it is closed here.
    if (!f)
        dos_close(handle);
    return f;
}

// EOF when a write of the stream failed, now or before (the file is short).
int RT(fclose)(FILE* f)
{
    int result = flush_writes(f) || ((f->mode & MODE_WRITE) && f->error) ? EOF : 0;
    // Handles 0 to 2 stay open in DOS, and their slots stay in use. Any other slot can be handed
    // out again at once, so the pointer must not be used after this.
    if (f->handle > 2 && dos_close(f->handle))
        result = EOF;
    if (f >= &streams[3])
        f->open = 0;
    return result;
}

int RT(fseek)(FILE* f, long offset, int origin)
{
    // Waiting bytes belong at the old position and must be written before the handle moves.
    if (flush_writes(f))
        return -1;
    if (origin == 1) // relative to the stream, not to the read-ahead
        offset -= (long)(f->fill - f->position) + (f->pushed != EOF);
    f->position = f->fill = 0;
    f->pushed = EOF;
    if (dos_seek(f->handle, offset, origin) < 0)
        return -1;
    f->eof = 0;
    return 0;
}

long RT(ftell)(FILE* f)
{
    long at = dos_seek(f->handle, 0, 1);
    if (at < 0)
        return -1;
    // Waiting bytes lie beyond the handle and are added; read-ahead lies before it and is
    // subtracted. A handle at 4096 with 4096 bytes read and 100 consumed gives 100.
    if (f->writing)
        return at + (long)f->position;
    return at - (long)(f->fill - f->position) - (f->pushed != EOF);
}

void RT(rewind)(FILE* f)
{
    RT(fseek)(f, 0, 0);
    // fseek clears only the end-of-file flag, so the error flag is reset here.
    f->error = 0;
}

int RT(feof)(FILE* f) { return f->eof; }
int RT(ferror)(FILE* f) { return f->error; }
void RT(clearerr)(FILE* f) { f->eof = f->error = 0; }
int RT(fileno)(FILE* f) { return f->handle; }

int RT(setvbuf)(FILE* f, char* buffer, int type, size_t size)
{
    // Waiting output still lies in the old buffer and must leave before the buffer is replaced.
    if (RT(fflush)(f))
        return -1;
    f->buffering = type == 2 ? UNBUFFERED : type == 1 ? LINE_BUFFERED : FULLY_BUFFERED; // _IONBF, _IOLBF, _IOFBF
    if (buffer && size) {
        // The caller keeps ownership, and this memory must last as long as the stream uses it.
        f->buffer = (unsigned char*)buffer;
        f->capacity = size;
    } else {
        f->buffer = f->own;
        f->capacity = f->buffering == UNBUFFERED ? 0 : sizeof f->own;
    }
    return 0;
}

int RT(remove)(const char* path) { return dos_delete(path); }

int RT(rename)(const char* from, const char* to) { return dos_rename(from, to); }

typedef struct StreamSink {
    FormatSink sink;
    FILE* f;
} StreamSink;

static void stream_put(FormatSink* sink, const char* text, size_t length)
{
    StreamSink* s = (StreamSink*)sink;
    // The sink cannot return a failure, so vfprintf learns of it from the stream's error flag.
    RT(fwrite)(text, 1, length, s->f);
}

int RT(vfprintf)(FILE* f, const char* format, va_list args)
{
    StreamSink s = {{stream_put}, f};
    // An unbuffered stream gets the whole text at once, not piece by piece.
    if (f->buffering == UNBUFFERED) {
        char text[512];
        va_list again;
        // The first pass uses up args, so a second pass needs its own copy.
        va_copy(again, args);
        int n = RT(vsnprintf)(text, sizeof text, format, args);
        // Up to 511 characters fit and go out in one write. Longer text is formatted again,
        // through the sink.
        if (n >= 0 && (size_t)n < sizeof text) {
            va_end(again);
            return RT(fwrite)(text, 1, (size_t)n, f) == (size_t)n ? n : -1;
        }
        n = dosrt_format(&s.sink, format, again);
        va_end(again);
        return f->error ? -1 : n;
    }
    int n = dosrt_format(&s.sink, format, args);
    return f->error ? -1 : n;
}

int RT(fprintf)(FILE* f, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = RT(vfprintf)(f, format, args);
    va_end(args);
    return n;
}

int RT(vprintf)(const char* format, va_list args) { return RT(vfprintf)(RT(stdout), format, args); }

int RT(printf)(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = RT(vfprintf)(RT(stdout), format, args);
    va_end(args);
    return n;
}

void RT(perror)(const char* prefix)
{
    // The line is built first so that unbuffered stderr gets it in one write; a message over 255
    // characters is cut.
    char line[256];
    const char* text = RT(strerror)(errno);
    if (prefix && *prefix)
        RT(snprintf)(line, sizeof line, "%s: %s\n", prefix, text);
    else
        RT(snprintf)(line, sizeof line, "%s\n", text);
    RT(fputs)(line, RT(stderr));
}
