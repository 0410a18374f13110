// qsort as a heap sort: O(n log n) at worst, no recursion, no memory.
#include <stddef.h>
#include <stdlib.h>

#include "export.h"

static void swap_bytes(unsigned char* a, unsigned char* b, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Moves element root down the heap of count elements until its children are
// no larger.
static void sift_down(unsigned char* base, size_t root, size_t count, size_t size,
                      int (*compare)(const void*, const void*))
{
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && compare(base + child * size, base + (child + 1) * size) < 0)
            child++;
        if (compare(base + root * size, base + child * size) >= 0)
            return;
        swap_bytes(base + root * size, base + child * size, size);
        root = child;
    }
}

void RT(qsort)(void* items, size_t count, size_t size, int (*compare)(const void*, const void*))
{
    unsigned char* base = items;
    if (count < 2 || size == 0)
        return;
    for (size_t i = count / 2; i-- > 0;)
        sift_down(base, i, count, size, compare);
    for (size_t end = count - 1; end > 0; end--) {
        swap_bytes(base, base + end * size, size);
        sift_down(base, 0, end, size, compare);
    }
}
