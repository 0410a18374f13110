// The runtime library's linear congruential generator: 0 to 32767.
#include "scene/scene.h"

namespace {
uint32_t randomstate = 1;
}

void seedrandom(uint32_t seed)
{
    randomstate = seed;
}

int32_t nextrandom()
{
    randomstate = randomstate * 1103515245u + 12345u;
    return static_cast<int32_t>((randomstate >> 16) & 0x7FFF);
}
