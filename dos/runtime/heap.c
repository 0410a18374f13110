// A boundary-tag heap: chunks with a 16-byte header, free chunks in 128
// size-class lists (a bitmap finds the next non-empty one), neighbours merged
// on free. Memory comes from the platform in regions of 1 MB or more (what it
// hands out), or of the size one request needs when it is larger or when no
// more is to be had; a region of about the size of one request larger than
// 1 MB goes back to the platform when it is wholly free again.
#include "heap.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "export.h"

#define ALIGN 16
#define HEADER 16
#define MIN_CHUNK 32
#define REGION_UNIT ((size_t)1 << 20)
#define BINS 128

enum {
    IN_USE = 1,
    PREV_FREE = 2, // the chunk before is free and prev_size holds its size
    FIRST = 4,     // the first chunk of its region
    FLAGS = 15,
};

typedef struct Chunk {
    size_t prev_size;
    size_t size; // bytes of the chunk, header included, | flags
} Chunk;

// The links of a free chunk, in its payload.
typedef struct FreeLinks {
    Chunk* next;
    Chunk* prev;
} FreeLinks;

// Ahead of each region's first chunk; the region ends with a fence header
// of size 0 marked in use.
typedef struct Region {
    struct Region* next;
    size_t bytes;
    void* block; // what the platform handed out
    size_t block_bytes;
    int dedicated; // made for one large request
} Region;

#define REGION_HEAD ((sizeof(Region) + ALIGN - 1) / ALIGN * ALIGN)

static Chunk* bins[BINS];
static uint32_t bin_bits[BINS / 32];
static Region* regions;
static HeapStats stats;

static size_t chunk_size(const Chunk* c) { return c->size & ~(size_t)FLAGS; }
static Chunk* next_chunk(Chunk* c) { return (Chunk*)((char*)c + chunk_size(c)); }
static Chunk* prev_chunk(Chunk* c) { return (Chunk*)((char*)c - c->prev_size); }
static FreeLinks* links(Chunk* c) { return (FreeLinks*)((char*)c + HEADER); }
static void* payload(Chunk* c) { return (char*)c + HEADER; }
static Chunk* chunk_of(void* p) { return (Chunk*)((char*)p - HEADER); }

static int bin_of(size_t size)
{
    if (size < 512)
        return (int)(size / 16);
    int lg = 9;
    while (lg < 31 && (size >> (lg + 1)))
        lg++;
    if (lg == 31)
        return BINS - 1; // everything from 2 GB up
    int sub = (int)((size >> (lg - 2)) & 3);
    return 32 + (lg - 9) * 4 + sub;
}

static void bin_insert(Chunk* c)
{
    int b = bin_of(chunk_size(c));
    FreeLinks* l = links(c);
    l->prev = NULL;
    l->next = bins[b];
    if (bins[b])
        links(bins[b])->prev = c;
    bins[b] = c;
    bin_bits[b / 32] |= 1u << (b % 32);
}

static void bin_remove(Chunk* c)
{
    int b = bin_of(chunk_size(c));
    FreeLinks* l = links(c);
    if (l->prev)
        links(l->prev)->next = l->next;
    else
        bins[b] = l->next;
    if (l->next)
        links(l->next)->prev = l->prev;
    if (!bins[b])
        bin_bits[b / 32] &= ~(1u << (b % 32));
}

// Marks c (of size bytes, keeping its FIRST and PREV_FREE flags) free, tells
// its neighbour and files it.
static void make_free(Chunk* c, size_t size)
{
    c->size = size | (c->size & (FIRST | PREV_FREE));
    Chunk* n = next_chunk(c);
    n->prev_size = size;
    n->size |= PREV_FREE;
    bin_insert(c);
}

// Gives the tail of in-use chunk c beyond size bytes back, when big enough.
static void split(Chunk* c, size_t size)
{
    size_t total = chunk_size(c);
    if (total - size < MIN_CHUNK)
        return;
    c->size = size | (c->size & FLAGS);
    Chunk* rest = next_chunk(c);
    rest->size = 0;
    Chunk* after = (Chunk*)((char*)c + total);
    if (!(after->size & IN_USE)) { // merge with a free neighbour
        bin_remove(after);
        make_free(rest, total - size + chunk_size(after));
    } else {
        make_free(rest, total - size);
    }
}

static void note_use(size_t bytes, int allocations)
{
    stats.in_use += bytes;
    stats.allocations += (size_t)allocations;
    if (stats.in_use > stats.peak_in_use)
        stats.peak_in_use = stats.in_use;
}

static int add_region(size_t chunk_bytes)
{
    size_t need = chunk_bytes + REGION_HEAD + HEADER;
    if (need < chunk_bytes)
        return 0;
    size_t want = need < REGION_UNIT ? REGION_UNIT : need;
    size_t got = 0;
    void* block = dosrt_heap_grow(want, need, &got);
    if (!block || got < need)
        return 0;
    Region* r = (Region*)block;
    r->block = block;
    r->block_bytes = got;
    r->bytes = (got - REGION_HEAD - HEADER) & ~(size_t)(ALIGN - 1);
    r->dedicated = need > REGION_UNIT && got - need < REGION_UNIT; // about the request's size
    r->next = regions;
    regions = r;
    stats.system += got;
    if (stats.system > stats.peak_system)
        stats.peak_system = stats.system;
    Chunk* first = (Chunk*)((char*)r + REGION_HEAD);
    Chunk* fence = (Chunk*)((char*)first + r->bytes);
    fence->size = IN_USE;
    first->prev_size = 0;
    first->size = FIRST;
    make_free(first, r->bytes);
    return 1;
}

static Chunk* take(size_t size)
{
    int b = bin_of(size);
    for (Chunk* c = bins[b]; c; c = links(c)->next) // first fit in its own class
        if (chunk_size(c) >= size)
            return c;
    for (int word = (b + 1) / 32; word < BINS / 32; word++) {
        uint32_t bits = bin_bits[word];
        if (word == (b + 1) / 32)
            bits &= ~0u << ((b + 1) % 32);
        if (bits)
            return bins[word * 32 + __builtin_ctz(bits)];
    }
    return NULL;
}

// The chunk size for a request, 0 when too large.
static size_t request_size(size_t bytes)
{
    if (bytes > SIZE_MAX / 2)
        return 0;
    size_t size = (bytes + HEADER + ALIGN - 1) & ~(size_t)(ALIGN - 1);
    return size < MIN_CHUNK ? MIN_CHUNK : size;
}

void* RT(malloc)(size_t bytes)
{
    size_t size = request_size(bytes);
    if (!size) {
        errno = ENOMEM;
        return NULL;
    }
    Chunk* c = take(size);
    if (!c) {
        if (!add_region(size)) {
            errno = ENOMEM;
            return NULL;
        }
        c = take(size);
    }
    bin_remove(c);
    c->size |= IN_USE;
    next_chunk(c)->size &= ~(size_t)PREV_FREE;
    split(c, size);
    note_use(chunk_size(c), 1);
    return payload(c);
}

static void release_if_empty(Chunk* c)
{
    if (!(c->size & FIRST) || chunk_size(next_chunk(c)) != 0)
        return;
    Region** link = &regions;
    while (*link && (Chunk*)((char*)*link + REGION_HEAD) != c)
        link = &(*link)->next;
    Region* r = *link;
    if (!r || !r->dedicated)
        return; // the standard regions stay for later requests
    bin_remove(c);
    *link = r->next;
    stats.system -= r->block_bytes;
    dosrt_heap_release(r->block, r->block_bytes);
}

void RT(free)(void* p)
{
    if (!p)
        return;
    Chunk* c = chunk_of(p);
    if (!(c->size & IN_USE) || (uintptr_t)p % ALIGN) { // freed twice, or never allocated here
        fputs("free(): invalid pointer\n", stderr);
        abort();
    }
    size_t size = chunk_size(c);
    note_use(0, -1);
    stats.in_use -= size;
    c->size &= ~(size_t)IN_USE;
    Chunk* n = next_chunk(c);
    if (!(n->size & IN_USE)) {
        bin_remove(n);
        size += chunk_size(n);
    }
    if (c->size & PREV_FREE) {
        Chunk* before = prev_chunk(c);
        bin_remove(before);
        size += chunk_size(before);
        c = before;
    }
    make_free(c, size);
    release_if_empty(c);
}

void* RT(calloc)(size_t count, size_t each)
{
    if (each && count > SIZE_MAX / each) {
        errno = ENOMEM;
        return NULL;
    }
    void* p = RT(malloc)(count * each);
    if (p)
        RT(memset)(p, 0, count * each);
    return p;
}

void* RT(realloc)(void* p, size_t bytes)
{
    if (!p)
        return RT(malloc)(bytes);
    size_t size = request_size(bytes);
    if (!size) {
        errno = ENOMEM;
        return NULL;
    }
    Chunk* c = chunk_of(p);
    size_t old = chunk_size(c);
    if (size > old) { // grow into a free neighbour when it is big enough
        Chunk* n = next_chunk(c);
        if (!(n->size & IN_USE) && old + chunk_size(n) >= size) {
            bin_remove(n);
            c->size += chunk_size(n);
            next_chunk(c)->size &= ~(size_t)PREV_FREE;
        } else {
            void* moved = RT(malloc)(bytes);
            if (moved) {
                RT(memcpy)(moved, p, old - HEADER);
                RT(free)(p);
            }
            return moved;
        }
    }
    split(c, size);
    stats.in_use -= old;
    note_use(chunk_size(c), 0);
    return p;
}

void* RT(memalign)(size_t alignment, size_t bytes)
{
    if (alignment & (alignment - 1)) {
        errno = EINVAL;
        return NULL;
    }
    if (alignment <= ALIGN)
        return RT(malloc)(bytes);
    if (bytes > SIZE_MAX / 4 || alignment > SIZE_MAX / 4) {
        errno = ENOMEM;
        return NULL;
    }
    char* p = RT(malloc)(bytes + alignment + MIN_CHUNK);
    if (!p)
        return NULL;
    Chunk* c = chunk_of(p);
    uintptr_t address = (uintptr_t)p;
    uintptr_t aligned = (address + alignment - 1) & ~(uintptr_t)(alignment - 1);
    if (aligned != address) {
        while (aligned - address < MIN_CHUNK) // room for a free chunk ahead
            aligned += alignment;
        size_t lead = aligned - address;
        Chunk* moved = chunk_of((void*)aligned);
        size_t total = chunk_size(c);
        moved->size = (total - lead) | IN_USE;
        c->size = (c->size & (FIRST | PREV_FREE)) | lead | IN_USE;
        note_use(0, 1); // the lead counts as an allocation until freed
        RT(free)(payload(c)); // the lead, merged with whatever is free before it
        c = moved;
    }
    size_t size = request_size(bytes);
    stats.in_use -= chunk_size(c);
    split(c, size);
    note_use(chunk_size(c), 0);
    return payload(c);
}

int RT(posix_memalign)(void** result, size_t alignment, size_t bytes)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)))
        return EINVAL;
    void* p = RT(memalign)(alignment, bytes);
    if (!p)
        return ENOMEM;
    *result = p;
    return 0;
}

void* RT(aligned_alloc)(size_t alignment, size_t bytes) { return RT(memalign)(alignment, bytes); }

HeapStats dosrt_heap_stats(void) { return stats; }

void dosrt_heap_reset(void)
{
    memset(bins, 0, sizeof bins);
    memset(bin_bits, 0, sizeof bin_bits);
    regions = NULL;
    memset(&stats, 0, sizeof stats);
}

int dosrt_heap_check(void)
{
    size_t free_chunks = 0, in_use = 0;
    for (Region* r = regions; r; r = r->next) {
        Chunk* c = (Chunk*)((char*)r + REGION_HEAD);
        Chunk* end = (Chunk*)((char*)c + r->bytes);
        if (!(c->size & FIRST) || (end->size & ~(size_t)PREV_FREE) != IN_USE)
            return 0;
        int prev_free = 0;
        size_t prev_size = 0;
        while (c != end) {
            size_t size = chunk_size(c);
            if (size < MIN_CHUNK || size % ALIGN || (char*)c + size > (char*)end)
                return 0;
            if (((c->size & PREV_FREE) != 0) != prev_free || (prev_free && c->prev_size != prev_size))
                return 0;
            int is_free = !(c->size & IN_USE);
            if (is_free && prev_free)
                return 0; // two free neighbours should have merged
            if (is_free)
                free_chunks++;
            else
                in_use += size;
            prev_free = is_free;
            prev_size = size;
            c = next_chunk(c);
        }
        if (((end->size & PREV_FREE) != 0) != prev_free)
            return 0;
    }
    size_t listed = 0;
    for (int b = 0; b < BINS; b++) {
        if (((bin_bits[b / 32] >> (b % 32)) & 1) != (bins[b] != NULL))
            return 0;
        for (Chunk* c = bins[b]; c; c = links(c)->next) {
            if ((c->size & IN_USE) || bin_of(chunk_size(c)) != b)
                return 0;
            listed++;
        }
    }
    return listed == free_chunks && in_use == stats.in_use;
}
