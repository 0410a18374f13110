// vmode.cfg as the setup writes it: 17 bytes, int32 mode, width, height and
// bits per pixel little-endian, then one byte, 1 for pixel doubling.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vedasetup {

struct DisplayChoice {
    int mode = 19;
    int width = 320;
    int height = 200;
    int bpp = 8;
    bool doubling = false;
};

// The render size the productions will draw at: the display size, halved
// (rounding toward zero) with pixel doubling.
int render_width(const DisplayChoice& choice);
int render_height(const DisplayChoice& choice);

// Why the productions cannot draw this choice (they render 320 pixels wide
// and 200 to 240 high, the engine's checkrendersize rule); empty when they can.
std::string refusal(const DisplayChoice& choice);

std::array<uint8_t, 17> encode_vmode(const DisplayChoice& choice);

// Writes the file whole or not at all (a new file renamed over the old one);
// false with `error` naming the file.
bool write_vmode(const std::string& path, const DisplayChoice& choice, std::string& error);

// "mode 0x112 640x480x24, pixel doubling: renders 320x240" and the like.
std::string describe(const DisplayChoice& choice);

} // namespace vedasetup
