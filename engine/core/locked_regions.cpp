// Locking and unlocking region tables.
#include "core/locked_regions.h"

#include "platform/platform.h"

bool lock_regions(std::span<const LockedRegion> regions)
{
    for (size_t i = 0; i < regions.size(); i++) {
        if (!dpmi_lock(regions[i].start, regions[i].bytes)) {
            // Only the i regions before the failing one are locked: a failure at index 2 unlocks 0
            // and 1, and at index 0 the span is empty.
            unlock_regions(regions.first(i));
            return false;
        }
    }
    return true;
}

void unlock_regions(std::span<const LockedRegion> regions)
{
    for (const LockedRegion& region : regions)
        dpmi_unlock(region.start, region.bytes);
}
