// Depth to sort key. Out-of-range and NaN depths give INT32_MIN, the value the
// processor's own float-to-integer conversion yields for them.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/vectorpaths.h"

// Rounded to nearest, ties to even (faces), stored into key.
inline void storeroundeddepth(int32_t& key, const float& depth)
{
#if VEDA_X87
    // The x87's store in its default rounding mode gives exactly that, from
    // memory to memory.
    __asm__("flds %1\n\tfistpl %0" : "=m"(key) : "m"(depth) : "st");
#else
    const float r = std::nearbyint(depth);
    key = r >= -2147483648.0f && r < 2147483648.0f ? static_cast<int32_t>(r) : INT32_MIN;
#endif
}

// Truncated toward zero (flare sprites).
inline int32_t truncateddepth(float depth)
{
    if (!(depth > -2147483904.0f && depth < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(depth);
}
