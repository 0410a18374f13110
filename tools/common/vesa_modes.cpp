// The mode list through the engine's VESA BIOS calls.
#include "common/vesa_modes.h"

#include "display/display.h"
#include "display/vbe_blocks.h"

namespace pctool {

std::vector<DisplayMode> offered_modes()
{
    std::vector<DisplayMode> modes{{vga_mode, 320, 200, 8}};
    if (vbeinfo()) {
        // A mode list ends with FFFFh; a BIOS that forgets the end is cut off.
        for (int i = 0; i < 1024; i++) {
            const int number = vbemodenumber(i);
            if (number == 0xFFFF)
                break;
            const VbeModeBlock* block = vbemodeinfo(number);
            if (block && (block->attributes & 0x80))
                modes.push_back({number, block->xresolution, block->yresolution, block->bitsperpixel});
        }
    }
    vbefreeblocks();
    return modes;
}

const DisplayMode* find_mode(const std::vector<DisplayMode>& modes, int width, int height, int bpp, bool vesa)
{
    for (const DisplayMode& mode : modes)
        if (mode.width == width && mode.height == height && mode.bpp == bpp && !(vesa && mode.number == vga_mode))
            return &mode;
    return nullptr;
}

const DisplayMode* find_mode(const std::vector<DisplayMode>& modes, int number)
{
    for (const DisplayMode& mode : modes)
        if (mode.number == number)
            return &mode;
    return nullptr;
}

} // namespace pctool
