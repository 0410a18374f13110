// The linear-frame-buffer modes the VESA BIOS offers. Numbers 100h-11Bh keep
// their VBE 1.2 meaning (24 bpp packed at 10Fh, 112h, 115h, 118h, 11Bh); the
// other sizes and 32 bpp live at 120h-12Eh:
//   120h 320x200x8   121h 320x200x32  122h 320x240x8   123h 320x240x15
//   124h 320x240x16  125h 320x240x24  126h 320x240x32  127h 640x400x15
//   128h 640x400x16  129h 640x400x24  12Ah 640x400x32  12Bh 640x480x32
//   12Ch 800x600x32  12Dh 1024x768x32 12Eh 1280x1024x32
#pragma once

#include <cstdint>
#include <span>

namespace machine {

struct VesaMode {
    uint16_t number;
    uint16_t width;
    uint16_t height;
    uint8_t bits_per_pixel; // 8, 15, 16, 24 or 32

    uint32_t bytes_per_pixel() const { return (bits_per_pixel + 7u) / 8u; }
    uint32_t bytes_per_scan_line() const { return width * bytes_per_pixel(); }
};

// In the order of the controller's mode list.
std::span<const VesaMode> vesa_modes();

// Null when `number` (bits 8-0 of a 4F02h BX, or a full mode number) is not offered.
const VesaMode* find_vesa_mode(uint16_t number);

} // namespace machine
