// The heap: malloc and kin over blocks the platform hands out.
#ifndef DOSRT_HEAP_H
#define DOSRT_HEAP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Supplied by the platform layer (DPMI on DOS, the test's arena natively):
// a 16-byte aligned block of wanted bytes or more, or failing that of at
// least needed bytes, its size in *got, or NULL when there is none; and
// giving a whole block back.
void* dosrt_heap_grow(size_t wanted, size_t needed, size_t* got);
void dosrt_heap_release(void* block, size_t bytes);

typedef struct HeapStats {
    size_t in_use;        // bytes of allocated chunks, headers included
    size_t peak_in_use;
    size_t system;        // bytes taken from the platform
    size_t peak_system;
    size_t allocations;   // live allocations
} HeapStats;

HeapStats dosrt_heap_stats(void);
// Walks every region and free list; 1 when all invariants hold.
int dosrt_heap_check(void);
// Forgets every region (the native tests start each case afresh).
void dosrt_heap_reset(void);

#ifdef __cplusplus
}
#endif

#endif
