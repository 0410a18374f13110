// The sound configuration (which card, its port, IRQ and DMA channels), read
// from the BLASTER and ULTRASND environment variables, and the sound system's
// enumerations with their display names.
#pragma once

#include <cstdint>

// Which driver plays the sound. Held as a 32-bit value: a switch may set any
// number, and sound_init rejects those above 4.
enum class DeviceType : int32_t {
    none = 0,
    sound_blaster = 1,
    sound_blaster_pro = 2,
    sound_blaster_16 = 3,
    ultrasound = 4,
};

// Output format of the mixer: bit 0 stereo, bit 1 16-bit.
enum MixMode : uint8_t {
    mix_8bit_mono = 0,
    mix_8bit_stereo = 1,
    mix_16bit_mono = 2,
    mix_16bit_stereo = 3,
};
constexpr uint8_t mix_stereo = 1;
constexpr uint8_t mix_16bit = 2;

enum class MixQuality : int32_t {
    normal = 0,
    interpolated = 1,
};

// Display names; null for a value outside the table. The device types' names
// are the card table's (audio/cards/card_drivers.h).
const char* device_type_name(DeviceType type);
const char* mix_mode_name(uint32_t mode);
const char* mix_quality_name(MixQuality quality);

// -1 in a number field means unset.
struct SoundConfig {
    DeviceType device_type = DeviceType::none;
    int32_t port = -1;
    int32_t irq = -1;
    int32_t dma = -1;      // 8-bit DMA channel (UltraSound: its playback channel)
    int32_t high_dma = -1; // 16-bit DMA channel (UltraSound: its second channel)
};

extern SoundConfig sound_config;

// Fills sound_config from BLASTER and ULTRASND; ULTRASND wins when both are set.
// Fields whose entry is missing or unreadable keep their previous value.
void sound_config_from_env();
