// The program's start and end: x87 set-up, the environment and command tail
// from the PSP, global constructors, main, atexit handlers (with the C++
// destructors registered through __cxa_atexit), exit through DOS.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dos_calls.h"
#include "heap.h"

int main(int argc, char** argv);

extern void (*__init_array_start[])(void);
extern void (*__init_array_end[])(void);

static uint32_t linear_base;

uint32_t dosrt_linear_base(void) { return linear_base; }

static void find_linear_base(void)
{
    uint16_t ds;
    __asm__("mov %%ds, %0" : "=r"(ds));
    DosRegs r = {0};
    r.eax = 0x0006;
    r.ebx = ds;
    dpmi_int31(&r);
    linear_base = (r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF);
}

// --- environment and arguments ---

static const char* environment; // NAME=VALUE strings, ended by an empty one
static char program_path[128];
static char tail[128];
#define MAX_ARGS 64
static char* arguments[MAX_ARGS + 1];

static void read_psp(void)
{
    DosRegs r = {0};
    r.eax = 0x6200;
    dos_int21(&r);
    const unsigned char* psp = dosrt_pointer((r.ebx & 0xFFFF) << 4);
    uint16_t environment_segment = (uint16_t)(psp[0x2C] | psp[0x2D] << 8);
    if (environment_segment) {
        environment = dosrt_pointer((uint32_t)environment_segment << 4);
        // After the strings: a word count (1) and the program's path.
        const char* p = environment;
        while (*p)
            p += strlen(p) + 1;
        p++;
        if (p[0] == 1 && p[1] == 0) {
            strncpy(program_path, p + 2, sizeof program_path - 1);
        }
    }
    size_t length = psp[0x80] < 127 ? psp[0x80] : 127;
    memcpy(tail, psp + 0x81, length);
    tail[length] = 0;
}

// Splits the tail at blanks; double quotes group words.
static int split_arguments(void)
{
    int argc = 0;
    arguments[argc++] = program_path;
    char* in = tail;
    while (argc < MAX_ARGS) {
        while (*in == ' ' || *in == '\t')
            in++;
        if (!*in || *in == '\r')
            break;
        char* out = in;
        arguments[argc++] = out;
        int quoted = 0;
        while (*in && *in != '\r' && (quoted || (*in != ' ' && *in != '\t'))) {
            if (*in == '"')
                quoted = !quoted;
            else
                *out++ = *in;
            in++;
        }
        int more = *in != 0 && *in != '\r';
        if (more)
            in++;
        *out = 0;
        if (!more)
            break;
    }
    arguments[argc] = NULL;
    return argc;
}

char* getenv(const char* name)
{
    if (!environment)
        return NULL;
    size_t n = strlen(name);
    for (const char* p = environment; *p; p += strlen(p) + 1)
        if (strncmp(p, name, n) == 0 && p[n] == '=')
            return (char*)p + n + 1;
    return NULL;
}

// --- exit handlers ---

typedef struct ExitHandler {
    void (*function)(void*);
    void* argument;
} ExitHandler;

#define HANDLERS_PER_BLOCK 32

typedef struct HandlerBlock {
    struct HandlerBlock* previous;
    int count;
    ExitHandler handlers[HANDLERS_PER_BLOCK];
} HandlerBlock;

static HandlerBlock first_block;
static HandlerBlock* handlers = &first_block;

void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*function)(void*), void* argument, void* dso)
{
    (void)dso;
    if (handlers->count == HANDLERS_PER_BLOCK) {
        HandlerBlock* block = calloc(1, sizeof *block);
        if (!block)
            return -1;
        block->previous = handlers;
        handlers = block;
    }
    handlers->handlers[handlers->count].function = function;
    handlers->handlers[handlers->count].argument = argument;
    handlers->count++;
    return 0;
}

static void call_plain(void* function) { ((void (*)(void))function)(); }

int atexit(void (*function)(void)) { return __cxa_atexit(call_plain, (void*)function, NULL); }

// Runs the handlers in reverse order of registration, each once (a handler
// may register more or call exit).
static void run_exit_handlers(void)
{
    for (;;) {
        while (handlers->count == 0 && handlers->previous)
            handlers = handlers->previous;
        if (handlers->count == 0)
            return;
        ExitHandler h = handlers->handlers[--handlers->count];
        h.function(h.argument);
    }
}

// When VEDA_DOSX asks for "heap": the heap's peak use at the end, on
// stdout beside the extender's own report.
static void report_heap(void)
{
    const char* setting = getenv("VEDA_DOSX");
    if (!setting || !strstr(setting, "heap"))
        return;
    HeapStats s = dosrt_heap_stats();
    printf("dosrt: heap peak %lu KB in use, %lu KB taken from DPMI\n", (unsigned long)(s.peak_in_use >> 10),
           (unsigned long)(s.peak_system >> 10));
}

static void finish(void)
{
    run_exit_handlers();
    report_heap();
    fflush(NULL);
}

_Noreturn void _exit(int code)
{
    DosRegs r = {0};
    r.eax = 0x4C00 | (uint32_t)(code & 0xFF);
    for (;;)
        dos_int21(&r);
}

_Noreturn void _Exit(int code) { _exit(code); }

_Noreturn void exit(int code)
{
    finish();
    _exit(code);
}

_Noreturn void abort(void)
{
    static const char text[] = "Program aborted\n";
    fflush(NULL);
    fwrite(text, 1, sizeof text - 1, stderr);
    _exit(134);
}

// --- the start ---

int dosrt_start(void)
{
    // Doubles round to 53 bits on the x87 as they do in SSE registers;
    // to nearest; every exception masked.
    const uint16_t control = 0x027F;
    __asm__ volatile("fninit\n\tfldcw %0" : : "m"(control));
    find_linear_base();
    read_psp();
    int argc = split_arguments();
    for (void (**c)(void) = __init_array_start; c < __init_array_end; c++)
        (*c)();
    int result = main(argc, arguments);
    finish();
    return result;
}
