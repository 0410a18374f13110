// MPEG-1 layer III encoding with libmp3lame, settings fixed so that the
// same PCM always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

// Interleaved 16-bit stereo PCM at 44.1 kHz to a constant-bit-rate stream
// of `kbps` without tags (no ID3, no Xing/Info frame). Throws
// std::runtime_error when the encoder refuses.
std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& pcm, int kbps);

} // namespace content
