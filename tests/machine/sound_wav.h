// Reading back the WAV files the sound output writes (tests of the cards and
// of their drivers). Header only, so that every test executable can use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sound_wav {

struct Wav {
    bool valid = false; // a complete PCM WAV file whose sizes agree
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    std::vector<uint8_t> data;

    size_t frames() const { return channels && bits ? data.size() / (channels * bits / 8u) : 0; }
    // A sample as a 16-bit value (8-bit samples are unsigned).
    int32_t sample(size_t frame, int channel) const
    {
        size_t at = (frame * channels + static_cast<size_t>(channel)) * (bits / 8u);
        if (bits == 8)
            return (data[at] - 128) * 256;
        return static_cast<int16_t>(data[at] | data[at + 1] << 8);
    }
};

inline Wav read_wav(const std::string& path)
{
    auto get16 = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
    auto get32 = [](const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; };
    Wav wav;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return wav;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0 || std::memcmp(bytes.data() + 36, "data", 4) != 0 ||
        get32(&bytes[16]) != 16 || get16(&bytes[20]) != 1)
        return wav;
    wav.channels = get16(&bytes[22]);
    wav.rate = get32(&bytes[24]);
    wav.bits = get16(&bytes[34]);
    const uint32_t size = get32(&bytes[40]);
    const uint16_t block = get16(&bytes[32]);
    if (get32(&bytes[4]) != size + 36 || bytes.size() != 44u + size || block != wav.channels * wav.bits / 8 ||
        get32(&bytes[28]) != wav.rate * block)
        return wav;
    wav.data.assign(bytes.begin() + 44, bytes.end());
    wav.valid = true;
    return wav;
}

} // namespace sound_wav
