// Reader of vmode.cfg, the 17-byte display configuration file.
#include <cstdio>

#include "display/display.h"

namespace {

// Reads one little-endian int32 field; a field cut short by the end of the
// file is not stored.
void readfield(FILE* file, int32_t& field)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4)
        return;
    field = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

int readvmode(const char* name)
{
    FILE* file = std::fopen(name, "rb");
    if (!file)
        return 1;
    readfield(file, DisplayState.mode);
    readfield(file, DisplayState.width);
    readfield(file, DisplayState.height);
    readfield(file, DisplayState.bpp);
    unsigned char emulation;
    if (std::fread(&emulation, 1, 1, file) == 1)
        EngineSettings.emulation = emulation;
    std::fclose(file);

    DisplayState.displayheight = DisplayState.height;
    DisplayState.displaywidth = DisplayState.width;
    if (EngineSettings.emulation == 1) {
        DisplayState.width = DisplayState.width / 2;
        DisplayState.height = DisplayState.height / 2;
    }
    return 0;
}
