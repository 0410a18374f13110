// The display choice of the set-up, checked and written as vmode.cfg with
// the engine's own size check and writer.
#pragma once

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

// Why the productions cannot draw this choice (the engine's rendersizeok);
// empty when they can.
std::string refusal(const DisplayChoice& choice);

// Writes the file whole or not at all (the engine's writevmode); false with
// `error` naming the file and the reason.
bool write_vmode(const std::string& path, const DisplayChoice& choice, std::string& error);

// "mode 0x112 640x480x24, pixel doubling: renders 320x240" and the like.
std::string describe(const DisplayChoice& choice);

} // namespace vedasetup
