// BIOS video mode set (int 10h AH=00h), simulated through DPMI 0300h.
#pragma once

#include <cstdint>

void biosvideomode(uint8_t mode);
