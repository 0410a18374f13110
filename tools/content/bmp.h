// 24-bit Windows bitmaps as the engine reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace content {

// Quantises a channel to a byte: clamped to 0..1, rounded to nearest.
uint8_t to_byte(float channel);

// An uncompressed 24-bit bottom-up BMP: 54-byte header, rows of blue, green,
// red bytes padded to 4 bytes. Two zero bytes follow the pixel data and the
// header's file size counts them: the engine reads file size - data offset
// - 2 bytes, so every pixel byte reaches it.
std::vector<uint8_t> encode_bmp(const Picture& picture);

} // namespace content
