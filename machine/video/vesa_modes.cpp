// The VESA mode table.
#include "machine/video/vesa_modes.h"

#include <array>

namespace machine {

namespace {

// Fixed table behind both the controller's mode list and every mode lookup, so a mode added here
// is at once listed and settable. The array size must match the entries: too many fail to compile,
// too few leave zeroed modes at the end.
constexpr std::array<VesaMode, 35> modes = {{
    {0x100, 640, 400, 8},    {0x101, 640, 480, 8},    {0x103, 800, 600, 8},     {0x105, 1024, 768, 8},
    {0x107, 1280, 1024, 8},  {0x10D, 320, 200, 15},   {0x10E, 320, 200, 16},    {0x10F, 320, 200, 24},
    {0x110, 640, 480, 15},   {0x111, 640, 480, 16},   {0x112, 640, 480, 24},    {0x113, 800, 600, 15},
    {0x114, 800, 600, 16},   {0x115, 800, 600, 24},   {0x116, 1024, 768, 15},   {0x117, 1024, 768, 16},
    {0x118, 1024, 768, 24},  {0x119, 1280, 1024, 15}, {0x11A, 1280, 1024, 16},  {0x11B, 1280, 1024, 24},
    {0x120, 320, 200, 8},    {0x121, 320, 200, 32},   {0x122, 320, 240, 8},     {0x123, 320, 240, 15},
    {0x124, 320, 240, 16},   {0x125, 320, 240, 24},   {0x126, 320, 240, 32},    {0x127, 640, 400, 15},
    {0x128, 640, 400, 16},   {0x129, 640, 400, 24},   {0x12A, 640, 400, 32},    {0x12B, 640, 480, 32},
    {0x12C, 800, 600, 32},   {0x12D, 1024, 768, 32},  {0x12E, 1280, 1024, 32},
}};

} // namespace

std::span<const VesaMode> vesa_modes() { return modes; }

const VesaMode* find_vesa_mode(uint16_t number)
{
    // The first match wins, so numbers must stay unique. The pointer leads into the static table
    // and stays valid throughout the run.
    for (const VesaMode& mode : modes)
        if (mode.number == number)
            return &mode;
    return nullptr;
}

} // namespace machine
