// Heap blocks locked against paging through the DPMI host, for everything the
// sound interrupt path touches. Each block carries its size in a prefix so that
// freeing it unlocks exactly the region that was locked.
#pragma once

#include <cstddef>

// A block of `bytes` bytes, aligned for any type; null when the heap or the
// lock fails.
void* locked_alloc(size_t bytes);

// Gives back the end of a block of locked_alloc beyond its first `bytes`
// bytes (no more than it holds) and locks what is kept; nothing may touch the
// block from an interrupt meanwhile. Returns where the block is now: heaps
// keep a shrinking block in place, and one that moved it moved the lock too.
void* locked_shrink(void* block, size_t bytes);

// Unlocks and frees a block of locked_alloc; null is ignored.
void locked_free(void* block);
