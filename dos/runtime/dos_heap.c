// The heap's memory on DOS. The first region is the extender pool's largest
// block, all of it (DPMI 0500h, 0501h): the heap then packs small and large
// requests into one span, with no slack between 0501h blocks. Later regions
// are 0501h blocks; when the pool is used up, conventional memory (0100h)
// serves what still fits, less a reserve for the program's own DOS-memory
// users (the sound card's DMA ring). Blocks go back with 0502h/0101h.
#include <stddef.h>
#include <stdint.h>

#include "dos_calls.h"
#include "heap.h"

#define MAX_BLOCKS 256
#define CONVENTIONAL_RESERVE (64u << 10)

enum { POOL_BLOCK = 1, DOS_BLOCK = 2 };

static struct Block {
    void* start;
    uint32_t handle; // 0501h handle, or the 0100h block's selector
    int kind;
} blocks[MAX_BLOCKS];

static int took_pool;

static void remember(void* start, uint32_t handle, int kind)
{
    for (int i = 0; i < MAX_BLOCKS; i++) {
        if (!blocks[i].start) {
            blocks[i].start = start;
            blocks[i].handle = handle;
            blocks[i].kind = kind;
            return;
        }
    }
    // No slot: the block stays with the program until it exits.
}

// The extender pool's largest free block (0500h), 0 when unknown.
static uint32_t pool_largest(void)
{
    uint32_t info[12];
    DosRegs r = {0};
    r.eax = 0x0500;
    r.edi = (uint32_t)(uintptr_t)info;
    return dpmi_int31(&r) ? 0 : info[0];
}

static void* pool_block(size_t bytes, size_t* got)
{
    uint32_t ask = (uint32_t)((bytes + 15) & ~(size_t)15);
    if (ask < bytes)
        return NULL;
    DosRegs r = {0};
    r.eax = 0x0501;
    r.ebx = ask >> 16;
    r.ecx = ask & 0xFFFF;
    if (dpmi_int31(&r))
        return NULL;
    uint32_t linear = (r.ebx & 0xFFFF) << 16 | (r.ecx & 0xFFFF);
    uint32_t aligned = (linear + 15) & ~15u;
    void* start = dosrt_pointer(aligned);
    remember(start, (r.esi & 0xFFFF) << 16 | (r.edi & 0xFFFF), POOL_BLOCK);
    *got = ask - (aligned - linear);
    return start;
}

static void* conventional_block(size_t needed, size_t* got)
{
    DosRegs r = {0};
    r.eax = 0x0100;
    r.ebx = 0xFFFF; // fails, telling the largest block in paragraphs
    dpmi_int31(&r);
    uint32_t available = (r.ebx & 0xFFFF) * 16u;
    if (available < CONVENTIONAL_RESERVE || available - CONVENTIONAL_RESERVE < needed)
        return NULL;
    uint32_t paragraphs = (available - CONVENTIONAL_RESERVE) / 16;
    r.eax = 0x0100;
    r.ebx = paragraphs;
    if (dpmi_int31(&r))
        return NULL;
    void* start = dosrt_pointer((r.eax & 0xFFFF) << 4);
    remember(start, r.edx & 0xFFFF, DOS_BLOCK);
    *got = paragraphs * 16u;
    return start;
}

void* dosrt_heap_grow(size_t wanted, size_t needed, size_t* got)
{
    if (!took_pool) {
        took_pool = 1;
        uint32_t largest = pool_largest() & ~15u;
        if (largest >= wanted) {
            void* all = pool_block(largest, got);
            if (all)
                return all;
        }
    }
    void* block = pool_block(wanted, got);
    if (!block && needed < wanted)
        block = pool_block(needed, got);
    if (!block)
        block = conventional_block(needed, got);
    return block;
}

void dosrt_heap_release(void* start, size_t bytes)
{
    (void)bytes;
    for (int i = 0; i < MAX_BLOCKS; i++) {
        if (blocks[i].start == start) {
            DosRegs r = {0};
            if (blocks[i].kind == POOL_BLOCK) {
                r.eax = 0x0502;
                r.esi = blocks[i].handle >> 16;
                r.edi = blocks[i].handle & 0xFFFF;
            } else {
                r.eax = 0x0101;
                r.edx = blocks[i].handle;
            }
            dpmi_int31(&r);
            blocks[i].start = NULL;
            return;
        }
    }
}
