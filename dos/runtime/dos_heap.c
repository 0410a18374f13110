// The heap's memory on DOS: DPMI 0501h blocks (from the extender's XMS
// pool), given back with 0502h; and the peak-use report.
#include <stddef.h>
#include <stdint.h>

#include "dos_calls.h"
#include "heap.h"

// The handles of the blocks handed out, to give them back.
#define MAX_BLOCKS 256

static struct Block {
    void* start;
    uint32_t handle;
} blocks[MAX_BLOCKS];

void* dosrt_heap_grow(size_t bytes, size_t* got)
{
    uint32_t ask = (uint32_t)((bytes + 15 + 4095) & ~(size_t)4095);
    if (ask < bytes)
        return NULL;
    DosRegs r = {0};
    r.eax = 0x0501;
    r.ebx = ask >> 16;
    r.ecx = ask & 0xFFFF;
    if (dpmi_int31(&r))
        return NULL;
    uint32_t linear = (r.ebx & 0xFFFF) << 16 | (r.ecx & 0xFFFF);
    uint32_t handle = (r.esi & 0xFFFF) << 16 | (r.edi & 0xFFFF);
    uint32_t aligned = (linear + 15) & ~15u;
    void* start = dosrt_pointer(aligned);
    for (int i = 0; i < MAX_BLOCKS; i++) {
        if (!blocks[i].start) {
            blocks[i].start = start;
            blocks[i].handle = handle;
            break;
        }
    }
    *got = ask - (aligned - linear);
    return start;
}

void dosrt_heap_release(void* start, size_t bytes)
{
    (void)bytes;
    for (int i = 0; i < MAX_BLOCKS; i++) {
        if (blocks[i].start == start) {
            DosRegs r = {0};
            r.eax = 0x0502;
            r.esi = blocks[i].handle >> 16;
            r.edi = blocks[i].handle & 0xFFFF;
            dpmi_int31(&r);
            blocks[i].start = NULL;
            return;
        }
    }
    // A block without a slot stays with the program until it exits.
}
