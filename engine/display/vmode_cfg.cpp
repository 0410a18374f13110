// Reader and writer of vmode.cfg, the 17-byte display configuration file,
// and the render sizes the productions draw.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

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

void encodevmode(uint8_t bytes[vmodebytes], int32_t mode, int32_t width, int32_t height, int32_t bpp,
                 uint8_t emulation)
{
    const int32_t fields[4] = {mode, width, height, bpp};
    for (int f = 0; f < 4; f++)
        for (int b = 0; b < 4; b++)
            bytes[4 * f + b] = static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * b));
    bytes[16] = emulation;
}

int writevmode(const char* name, int32_t mode, int32_t width, int32_t height, int32_t bpp, uint8_t emulation)
{
    // Written aside and renamed: a failed write leaves the earlier file whole.
    // The aside name swaps the extension for .new (.tmp for a .new file), so
    // it is a DOS name too.
    const char* leaf = name;
    for (const char* at = name; *at; at++)
        if (*at == '/' || *at == '\\' || *at == ':')
            leaf = at + 1;
    const char* dot = std::strrchr(leaf, '.');
    const int stem = int((dot ? dot : leaf + std::strlen(leaf)) - name);
    const char* extension = dot && strcasecmp(dot, ".new") == 0 ? ".tmp" : ".new";
    char fresh[260];
    if (std::snprintf(fresh, sizeof fresh, "%.*s%s", stem, name, extension) >= int(sizeof fresh))
        return 1;
    uint8_t bytes[vmodebytes];
    encodevmode(bytes, mode, width, height, bpp, emulation);
    FILE* file = std::fopen(fresh, "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(bytes, 1, vmodebytes, file) == vmodebytes;
    if (std::fclose(file) == 0 && written) {
        // DOS renames over no existing file (access denied): the old one
        // goes first there.
        if (std::rename(fresh, name) == 0 ||
            ((errno == EACCES || errno == EEXIST) && std::remove(name) == 0 && std::rename(fresh, name) == 0))
            return 0;
    }
    std::remove(fresh);
    return 1;
}

int rendersizeok(int32_t width, int32_t height) { return width == 320 && height >= 200 && height <= 240; }
