// Procedural pictures and BMP textures.
#include "inspect/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/bmp.h"
#include "common/text_console.h"

namespace sceneview {

namespace {

// Builds the procedural 256 x 256 pictures and loads BMP textures into the same form, one
// 0x00RRGGBB value per pixel. The flares and the light sprite share radial, which turns a
// brightness curve over the distance from the centre into a tinted picture. Colours go through
// rgb, which clamps each channel so that none spills into its neighbour. load_texture checks the
// file's header itself before handing the file to the engine.
uint32_t rgb(int r, int g, int b)
{
    auto byte = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A radial picture: brightness(distance from the centre in texels, 0 to ~181) times a colour.
template <class Shape>
Picture radial(Shape shape, int r, int g, int b)
{
    Picture picture(size_t(picture_side) * picture_side);
    for (int y = 0; y < picture_side; y++)
        for (int x = 0; x < picture_side; x++) {
            // The centre lies between texels 127 and 128, which makes the picture symmetric.
            const float d = std::hypot(float(x) - 127.5f, float(y) - 127.5f);
            const float level = std::clamp(shape(d), 0.0f, 1.0f);
            picture[size_t(y) * picture_side + size_t(x)] = rgb(int(r * level), int(g * level), int(b * level));
        }
    return picture;
}

} // namespace

Picture checker_texture()
{
    Picture picture(size_t(picture_side) * picture_side);
    for (int y = 0; y < picture_side; y++)
        for (int x = 0; x < picture_side; x++) {
            // Shifting by 5 gives squares 32 texels wide. Texel (40, 10) is in column 1, row 0,
            // and 1 ^ 0 makes it light.
            const bool light = ((x >> 5) ^ (y >> 5)) & 1;
            uint32_t pixel = light ? rgb(224, 214, 196) : rgb(120, 108, 96);
            if (x < 8)
                pixel = rgb(60, 90, 220);
            // Tested after the blue edge, so the corner where both meet is red.
            if (y < 8)
                pixel = rgb(220, 60, 50);
            picture[size_t(y) * picture_side + size_t(x)] = pixel;
        }
    return picture;
}

Picture light_sprite()
{
    // The max comes before pow because a negative base with a fractional exponent gives NaN.
    // Halfway out, at 64, the level is about 0.18.
    return radial([](float d) { return std::pow(std::max(0.0f, 1.0f - d / 128.0f), 2.5f); }, 255, 244, 220);
}

Picture large_flare()
{
    // Brightest at 96 texels from the centre, falling to about 0.13 at 82 and 110.
    return radial([](float d) { return 0.35f * std::exp(-std::pow((d - 96.0f) / 14.0f, 2.0f)); }, 150, 200, 255);
}

Picture small_flare()
{
    return radial([](float d) { return 0.3f * std::max(0.0f, 1.0f - d / 100.0f); }, 255, 190, 120);
}

Picture load_texture(const std::string& path)
{
    // The engine's loader takes the caller's word for the size: check it here.
    uint8_t header[30] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        pctool::stop(1, "%s could not be opened", path.c_str());
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    // Reads a little-endian number from its highest byte down: 00 01 00 00 gives 256.
    auto field = [&](int at, int bytes) {
        int32_t v = 0;
        for (int i = bytes - 1; i >= 0; i--)
            v = v << 8 | header[at + i];
        return v;
    };
    // The length test comes first, so a truncated header is refused before its fields count.
    if (got < sizeof header || header[0] != 'B' || header[1] != 'M' || field(18, 4) != picture_side ||
        field(22, 4) != picture_side || field(28, 2) != 24)
        pctool::stop(1, "%s is not a 256x256 BMP with 24 bits per pixel", path.c_str());
    std::vector<uint8_t> buffer(bmpbuffersize);
    if (loadbmp(path.c_str(), buffer.data(), buffer.size()) != 0)
        pctool::stop(1, "%s could not be opened", path.c_str());
    Picture picture(size_t(picture_side) * picture_side);
    bmptoimage(buffer.data(), picture.data(), picture_side, picture_side);
    return picture;
}

} // namespace sceneview
