// BMP encoding of a float picture.
#include "bmp.h"

#include <cmath>

#include "scenefiles/bmp.h"

namespace content {

// Rounds to the nearest step instead of cutting off: 0.5 gives 127.5, which becomes 128 in the
// default rounding mode.
uint8_t to_byte(float channel)
{
    return static_cast<uint8_t>(std::lrintf(clamp01(channel) * 255.0f));
}

// Flattens the picture to red, green, blue bytes, top row first and with no padding between rows.
std::vector<uint8_t> encode_bmp(const Picture& picture)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(picture.width()) * size_t(picture.height()) * 3);
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++) {
            const Rgb& p = picture.at(x, y);
            rgb.push_back(to_byte(p.r));
            rgb.push_back(to_byte(p.g));
            rgb.push_back(to_byte(p.b));
        }
    return scenefiles::encode_bmp24(static_cast<uint32_t>(picture.width()), static_cast<uint32_t>(picture.height()),
                                    rgb.data());
}

} // namespace content
