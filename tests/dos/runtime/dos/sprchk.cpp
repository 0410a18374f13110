// Prints a hash of the frame after each of a table of sprites, for comparison
// with the native build: the DOS build's sprite rows skip the zero texels at
// either end of a row apart from clearing their top bytes, so the image mixes
// zero and non-zero texels along its rows (zero rows, zero borders of every
// width, zeros inside, texels with only a top byte), and the sprites clip at
// every frame edge, step by less and more than a texel and wrap the image.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/settings.h"
#include "raster/raster.h"

namespace {

uint32_t state = 1;

uint32_t nextvalue()
{
    state = state * 1103515245u + 12345u;
    return state >> 8 ^ state << 13;
}

// Row r is zero where |c - 128| >= border(r); rows 0, 100 and 255 are zero
// throughout; row 40's only non-zero texel has no colour; row 60 has one
// lone texel; every seventh texel of rows 120 to 139 is zero.
std::vector<uint32_t> fixtureimage()
{
    std::vector<uint32_t> image(65536, 0);
    for (int r = 0; r < 256; ++r) {
        if (r == 0 || r == 100 || r == 255) continue;
        const int border = (r * 37) % 129;
        for (int c = 0; c < 256; ++c) {
            const int off = c < 128 ? 128 - c : c - 128;
            if (off >= border) continue;
            uint32_t texel = nextvalue();
            if (r % 3 == 0) texel |= 0x00C0C0C0; // saturates most frame bytes
            if (r >= 120 && r < 140 && c % 7 == 0) texel = 0;
            image[r * 256 + c] = texel;
        }
    }
    for (int c = 0; c < 256; ++c) image[40 * 256 + c] = c == 200 ? 0x5A000000 : 0;
    for (int c = 0; c < 256; ++c) image[60 * 256 + c] = c == 17 ? 0x00102030 : 0;
    return image;
}

uint32_t fnv(const std::vector<uint32_t>& frame)
{
    uint32_t hash = 2166136261u;
    for (uint32_t pixel : frame)
        for (int b = 0; b < 4; ++b) hash = (hash ^ (pixel >> (8 * b) & 0xFF)) * 16777619u;
    return hash;
}

} // namespace

int main()
{
    std::vector<uint32_t> image = fixtureimage();
    const struct {
        const char* what;
        int width, height;
        float cx, cy, w, h;
    } cases[] = {
        {"one to one", 320, 200, 128.0f, 128.0f, 256.0f, 256.0f},
        {"half pixel offset", 320, 200, 128.5f, 127.5f, 256.0f, 256.0f},
        {"inside, shrunk", 320, 200, 160.0f, 100.0f, 100.0f, 90.0f},
        {"inside, odd size", 320, 200, 161.3f, 99.7f, 77.0f, 63.0f},
        {"past the left edge", 320, 200, 10.0f, 100.0f, 150.0f, 150.0f},
        {"past the right edge", 320, 200, 300.0f, 100.0f, 150.0f, 150.0f},
        {"past the top edge", 320, 200, 160.0f, 5.0f, 150.0f, 150.0f},
        {"past the bottom edge", 320, 200, 160.0f, 195.0f, 150.0f, 150.0f},
        {"top left corner", 320, 200, -20.0f, -30.0f, 130.0f, 110.0f},
        {"bottom right corner", 320, 200, 330.0f, 210.0f, 90.0f, 70.0f},
        {"magnified over the frame", 320, 200, 150.0f, 90.0f, 900.0f, 700.0f},
        {"magnified, clipped both sides", 37, 23, 18.0f, 11.0f, 2000.0f, 1500.0f},
        {"small", 320, 200, 50.0f, 50.0f, 9.0f, 7.0f},
        {"two pixels", 320, 200, 70.0f, 70.0f, 2.0f, 2.0f},
        {"one pixel", 320, 200, 90.5f, 90.5f, 1.0f, 1.0f},
        {"below a pixel, steps wrap", 320, 200, 100.2f, 100.2f, 0.6f, 0.6f},
        {"huge", 320, 200, 160.0f, 100.0f, 1.0e7f, 1.0e7f},
        {"wide and flat", 320, 200, 160.0f, 100.0f, 5000.0f, 3.0f},
        {"narrow and tall", 320, 200, 160.0f, 100.0f, 3.0f, 5000.0f},
        {"small frame", 37, 23, 20.0f, 12.0f, 31.0f, 29.0f},
        {"wide frame", 640, 480, 333.0f, 250.0f, 611.0f, 397.0f},
    };
    for (const auto& c : cases) {
        DisplayState.width = c.width;
        DisplayState.height = c.height;
        std::vector<uint32_t> frame(static_cast<size_t>(c.width) * c.height);
        state = 7;
        for (uint32_t& pixel : frame) pixel = nextvalue() & 0xFF7F7F7F;
        drawsprite(image.data(), frame.data(), c.cx, c.cy, c.w, c.h);
        std::printf("%-30s %08x\n", c.what, static_cast<unsigned>(fnv(frame)));
    }
    return 0;
}
