// The two 256 x 256 byte tables built once at start-up, and the run length of
// the perspective-correct span fillers.
#pragma once

#include <cstdint>

extern uint8_t MulTable[256 * 256];   // [i][j] = (i * j) >> 8
extern uint8_t LightTable[256 * 256]; // row = light level, column = colour byte
extern int32_t spanlength;            // 1 << spanshift

void buildtables();
