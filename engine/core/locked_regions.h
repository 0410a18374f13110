// Tables of memory regions that interrupt code touches, locked against
// paging through the DPMI host (0600h) and unlocked again (0601h) as one.
#pragma once

#include <cstddef>
#include <span>

struct LockedRegion {
    const void* start;
    size_t bytes;
};

// The length a lock must cover to keep a routine's code resident.
constexpr size_t routine_code_bytes = 256;

template <class Result, class... Arguments>
LockedRegion routine_region(Result (*routine)(Arguments...))
{
    return {reinterpret_cast<const void*>(routine), routine_code_bytes};
}

template <class Object>
LockedRegion object_region(const Object& object)
{
    return {&object, sizeof object};
}

// Locks every region in order; when one fails, unlocks those already locked
// and returns false, so that nothing stays locked.
bool lock_regions(std::span<const LockedRegion> regions);
void unlock_regions(std::span<const LockedRegion> regions);
