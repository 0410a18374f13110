// The display modes the PC offers a program: VGA mode 13h (number 19) and
// every VESA mode of the video BIOS's list that has a linear frame buffer,
// asked through the engine's VESA BIOS calls.
#pragma once

#include <vector>

namespace pctool {

struct DisplayMode {
    int number;  // 19 for VGA mode 13h, else the VESA mode number
    int width;
    int height;
    int bpp;     // 8, 15, 16, 24 or 32
};

constexpr int vga_mode = 19;

// VGA mode 13h first, then the VESA modes in the BIOS's order; only mode 13h
// when no VBE 2.0 BIOS answers. Frees the engine's VBE blocks again: call it
// before setting a mode up.
std::vector<DisplayMode> offered_modes();

// The first offered mode of that size and depth; VESA only when `vesa` is set
// (320x200x8 is otherwise VGA mode 13h). Null when none is offered.
const DisplayMode* find_mode(const std::vector<DisplayMode>& modes, int width, int height, int bpp, bool vesa);
const DisplayMode* find_mode(const std::vector<DisplayMode>& modes, int number);

} // namespace pctool
