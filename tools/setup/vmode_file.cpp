// Encoding, checking and writing of vmode.cfg.
#include "setup/vmode_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "setup/vesa_modes.h"

namespace vedasetup {

int render_width(const DisplayChoice& choice) { return choice.doubling ? choice.width / 2 : choice.width; }
int render_height(const DisplayChoice& choice) { return choice.doubling ? choice.height / 2 : choice.height; }

std::string refusal(const DisplayChoice& choice)
{
    const int w = render_width(choice), h = render_height(choice);
    if (w == 320 && h >= 200 && h <= 240)
        return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  "%dx%d %s renders %dx%d; the productions draw 320 pixels wide and 200 to 240 high "
                  "(320x200 or 320x240, or 640x400 or 640x480 with pixel doubling)",
                  choice.width, choice.height, choice.doubling ? "with pixel doubling" : "without pixel doubling", w,
                  h);
    return text;
}

std::array<uint8_t, 17> encode_vmode(const DisplayChoice& choice)
{
    std::array<uint8_t, 17> bytes{};
    const int32_t fields[4] = {choice.mode, choice.width, choice.height, choice.bpp};
    for (int f = 0; f < 4; f++)
        for (int b = 0; b < 4; b++)
            bytes[size_t(4 * f + b)] = static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * b));
    bytes[16] = choice.doubling ? 1 : 0;
    return bytes;
}

bool write_vmode(const std::string& path, const DisplayChoice& choice, std::string& error)
{
    const std::string fresh = path + ".new";
    const auto bytes = encode_vmode(choice);
    FILE* file = std::fopen(fresh.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0)
        written = false;
    if (written && std::rename(fresh.c_str(), path.c_str()) == 0)
        return true;
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(fresh.c_str());
    return false;
}

std::string describe(const DisplayChoice& choice)
{
    char text[160];
    if (choice.mode == pctool::vga_mode)
        std::snprintf(text, sizeof text, "mode 19 (VGA 13h) %dx%dx%d", choice.width, choice.height, choice.bpp);
    else
        std::snprintf(text, sizeof text, "mode 0x%X %dx%dx%d", unsigned(choice.mode), choice.width, choice.height,
                      choice.bpp);
    std::string out = text;
    if (choice.doubling) {
        std::snprintf(text, sizeof text, ", pixel doubling: renders %dx%d", render_width(choice),
                      render_height(choice));
        out += text;
    }
    return out;
}

} // namespace vedasetup
