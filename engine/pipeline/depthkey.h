// Depth to sort key. Out-of-range and NaN depths give INT32_MIN, the value the
// processor's own float-to-integer conversion yields for them.
#pragma once

#include <cmath>
#include <cstdint>

// Rounded to nearest, ties to even (faces).
inline int32_t roundeddepth(float depth)
{
    const float r = std::nearbyint(depth);
    if (!(r >= -2147483648.0f && r < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Truncated toward zero (flare sprites).
inline int32_t truncateddepth(float depth)
{
    if (!(depth > -2147483904.0f && depth < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(depth);
}
