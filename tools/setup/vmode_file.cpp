// Checking and writing a display choice as vmode.cfg.
#include "setup/vmode_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/vesa_modes.h"
#include "display/display.h"

namespace vedasetup {

// Works out the size a display choice renders at and uses it to check and describe the choice,
// while write_vmode stores the display size and the doubling flag. The halving drops a remainder:
// 641x480 with doubling renders 320x240. write_vmode makes no call to refusal, so a caller that
// wants the render size checked asks refusal first.
int render_width(const DisplayChoice& choice) { return choice.doubling ? choice.width / 2 : choice.width; }
int render_height(const DisplayChoice& choice) { return choice.doubling ? choice.height / 2 : choice.height; }

std::string refusal(const DisplayChoice& choice)
{
    // The render size is what counts: 640x480 is tested as 320x240 with doubling and as 640x480
    // without.
    const int w = render_width(choice), h = render_height(choice);
    if (rendersizeok(w, h))
        return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  "%dx%d %s renders %dx%d; the productions draw 320 pixels wide and 200 to 240 high "
                  "(320x200 or 320x240, or 640x400 or 640x480 with pixel doubling)",
                  choice.width, choice.height, choice.doubling ? "with pixel doubling" : "without pixel doubling", w,
                  h);
    return text;
}

bool write_vmode(const std::string& path, const DisplayChoice& choice, std::string& error)
{
    if (writevmode(path.c_str(), choice.mode, choice.width, choice.height, choice.bpp, choice.doubling ? 1 : 0) == 0)
        return true;
    // error is filled in only on failure; after a success it keeps its former content.
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

std::string describe(const DisplayChoice& choice)
{
    char text[160];
    // The VGA mode is shown in decimal with its hexadecimal name, other modes in hexadecimal.
    if (choice.mode == pctool::vga_mode)
        std::snprintf(text, sizeof text, "mode 19 (VGA 13h) %dx%dx%d", choice.width, choice.height, choice.bpp);
    else
        std::snprintf(text, sizeof text, "mode 0x%X %dx%dx%d", unsigned(choice.mode), choice.width, choice.height,
                      choice.bpp);
    std::string out = text;
    if (choice.doubling) {
        // text can be reused here because out already holds its own copy of the first part.
        std::snprintf(text, sizeof text, ", pixel doubling: renders %dx%d", render_width(choice),
                      render_height(choice));
        out += text;
    }
    return out;
}

} // namespace vedasetup
