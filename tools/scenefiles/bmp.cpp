// BMP encoding.
#include "scenefiles/bmp.h"

#include <cstddef>

namespace scenefiles {
namespace {

// Builds the whole bitmap in one byte vector: the sizes are worked out first, since the header
// carries them ahead of the pixels, then come the header fields and the rows. put16 and put32
// append low byte first, as BMP fields need, so the order of calls in encode_bmp24 is the file
// layout itself.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, const uint8_t* rgb)
{
    constexpr uint32_t header_bytes = 54;
    // Rounds up to a multiple of 4: a width of 2 gives (6 + 3) & ~3 = 8 bytes, a width of 4 stays
    // at 12.
    const uint32_t row_bytes = (width * 3 + 3) & ~3u;
    const uint32_t data_bytes = row_bytes * height;
    const uint32_t file_bytes = header_bytes + data_bytes + 2;

    std::vector<uint8_t> out;
    out.reserve(file_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, file_bytes);
    put32(out, 0);            // reserved
    put32(out, header_bytes); // pixel data offset
    put32(out, 40);           // information header size
    put32(out, width);
    put32(out, height);       // positive: bottom-up rows
    put16(out, 1);            // planes
    put16(out, 24);           // bits per pixel
    put32(out, 0);            // no compression
    put32(out, data_bytes);
    // BMP counts pixels per metre: 72 / 0.0254 is about 2834.6.
    put32(out, 2835);         // 72 dpi
    put32(out, 2835);
    put32(out, 0);            // palette entries
    put32(out, 0);            // important colours
    for (uint32_t row = 0; row < height; row++) {
        // The file's first row is the last one of `rgb`.
        const uint8_t* line = rgb + std::size_t(height - 1 - row) * width * 3;
        for (uint32_t x = 0; x < width; x++) {
            out.push_back(line[3 * x + 2]);
            out.push_back(line[3 * x + 1]);
            out.push_back(line[3 * x]);
        }
        for (uint32_t pad = width * 3; pad < row_bytes; pad++)
            out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

} // namespace scenefiles
