// vmode.cfg: the display both productions set up.
#pragma once

#include <cstdint>
#include <vector>

namespace content {

// 640 x 480 in 32 bits per pixel with pixel doubling: a 320 x 240 render
// size, the size of the full-screen pictures. 0x12B is that mode in the
// emulated PC's VESA BIOS.
struct VideoMode {
    int32_t mode, width, height, bpp;
    uint8_t emulation;
};
inline constexpr VideoMode show_mode = {0x12B, 640, 480, 32, 1};

// The 17 bytes: four little-endian int32 and the emulation byte.
std::vector<uint8_t> encode_vmode(const VideoMode& mode);

} // namespace content
