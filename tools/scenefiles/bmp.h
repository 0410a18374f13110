// 24-bit Windows bitmaps as the engine reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace scenefiles {

// An uncompressed 24-bit bottom-up BMP of `rgb` (rows top first, three bytes
// a pixel, no padding): 54-byte header, rows of blue, green, red bytes padded
// to 4 bytes. Two zero bytes follow the pixel data and the header's file size
// counts them: the engine reads file size - data offset - 2 bytes, so every
// pixel byte reaches it.
std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, const uint8_t* rgb);

} // namespace scenefiles
