// The card's WAV (MACHINE_AUDIO=wav:): its format, and when the card's output
// went silent for good.
#pragma once

#include <cstdint>
#include <string>

namespace capture {

struct WavInfo {
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    uint64_t data_offset = 0; // where the samples begin in the file
    uint64_t frames = 0;      // sample frames in the data chunk (as far as the file holds them)
};

// False with `error` when the file is missing or not an 8 or 16-bit PCM WAV.
bool read_wav_info(const std::string& path, WavInfo& info, std::string& error);

// The time just after the last sample frame that is not silence (the zero
// level: 0, or 128 for 8-bit sound); 0 when the card played only silence.
bool sound_end_s(const std::string& path, const WavInfo& info, double& end_s, std::string& error);

} // namespace capture
