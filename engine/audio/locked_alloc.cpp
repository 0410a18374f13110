// Locking allocator: malloc plus DPMI 0600h/0601h over the whole block.
#include "audio/locked_alloc.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

namespace {
// The prefix keeps the caller's part aligned like any malloc block.
constexpr size_t prefix_bytes = alignof(std::max_align_t);
static_assert(prefix_bytes >= sizeof(size_t));
} // namespace

void* locked_alloc(size_t bytes)
{
    if (bytes > SIZE_MAX - prefix_bytes)
        return nullptr;
    size_t total = bytes + prefix_bytes;
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = total;
    if (!dpmi_lock(block, total)) {
        std::free(block);
        return nullptr;
    }
    return block + prefix_bytes;
}

void* locked_shrink(void* user, size_t bytes)
{
    auto* block = static_cast<unsigned char*>(user) - prefix_bytes;
    const size_t old = *reinterpret_cast<size_t*>(block);
    if (bytes >= old - prefix_bytes)
        return user;
    const size_t total = bytes + prefix_bytes;
    // The block's owner keeps the interrupt path away from it meanwhile, so
    // it may be unlocked while the heap shrinks it.
    dpmi_unlock(block, old);
    *reinterpret_cast<size_t*>(block) = total;
    auto* kept = static_cast<unsigned char*>(std::realloc(block, total));
    if (!kept) { // a shrink does not fail; if it did, the block is as it was
        dpmi_lock(static_cast<unsigned char*>(user) - prefix_bytes, total);
        return user;
    }
    dpmi_lock(kept, total);
    return kept + prefix_bytes;
}

void locked_free(void* user)
{
    if (!user)
        return;
    auto* block = static_cast<unsigned char*>(user) - prefix_bytes;
    dpmi_unlock(block, *reinterpret_cast<size_t*>(block));
    std::free(block);
}
