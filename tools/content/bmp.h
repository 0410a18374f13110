// 24-bit Windows bitmaps as the engine reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace content {

// Quantises a channel to a byte: clamped to 0..1, rounded to nearest.
uint8_t to_byte(float channel);

// The picture as the engine's 24-bit BMP (scenefiles::encode_bmp24).
std::vector<uint8_t> encode_bmp(const Picture& picture);

} // namespace content
