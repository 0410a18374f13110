// The fade and light tables: one byte per (row, column) pair, so the 2D
// effects and the lit fillers replace every multiplication by a table read.
#include "image/tables.h"

#include "core/settings.h"

uint8_t MulTable[256 * 256];
uint8_t LightTable[256 * 256];
int32_t spanlength = 0; // set with the tables

namespace {

// Rows below 128 darken (level / 128), rows from 128 move the colour byte
// toward 255, row 255 is white.
uint8_t lightentry(int32_t level, int32_t colour)
{
    if (level < 128)
        return static_cast<uint8_t>((level * colour) >> 7);
    if (level < 255)
        return static_cast<uint8_t>(((colour * (255 - level)) >> 7) + 2 * level - 254);
    return 255;
}

} // namespace

void buildtables()
{
    for (int32_t i = 0; i < 256; i++) {
        for (int32_t j = 0; j < 256; j++) {
            MulTable[i * 256 + j] = static_cast<uint8_t>((i * j) >> 8);
            LightTable[i * 256 + j] = lightentry(i, j);
        }
    }
    spanlength = 1 << EngineSettings.spanshift;
}
