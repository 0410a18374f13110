// The mixer's global records, the output ring format and the shared tables.
#include <algorithm>
#include <cstdint>

#include "audio/locked_alloc.h"
#include "audio/mixer.h"

// Holds the state the mixer and card drivers share, and derives the ring layout and lookup tables
// from it. Both sound_ring_format and sound_build_tables read mix_mode, which a card's setup may
// change, so they belong after that setup. Tables are allocated once, but the clip table is
// refilled on each successful build.
MixerStateRecord MixerState;
SoundChannel sound_channels[sound_channel_count];

void sound_ring_format()
{
    uint32_t bytes = 1;
    int32_t mask = -8; // 8 frames
    if (MixerState.mix_mode & mix_stereo) {
        bytes *= 2;
        mask *= 2;
    }
    if (MixerState.mix_mode & mix_16bit) {
        bytes *= 2;
        mask *= 2;
    }
    if (MixerState.device_type == DeviceType::ultrasound)
        mask = -64;
    // A twentieth of a second, rounded down to the alignment: 16-bit stereo at 22050 Hz gives 1102
    // * 4 = 4408 bytes, cut to 4384 by mask -32, if the limits allow 4408.
    uint32_t size = std::clamp(MixerState.mixing_rate / 20 * bytes, ring_min_bytes, ring_max_bytes);
    MixerState.bytes_per_frame = static_cast<uint8_t>(bytes);
    MixerState.alignment_mask = mask;
    MixerState.ring_size = size & static_cast<uint32_t>(mask);
}

namespace {

void fill_volume_table(int32_t (*table)[256])
{
    // Raw sample bytes index each row: level 64 with byte 0x80 gives 64 * -128 >> 2 = -2048.
    for (int level = 0; level < 256; level++)
        for (int byte = 0; byte < 256; byte++)
            table[level][byte] = (level * static_cast<int8_t>(byte)) >> 2;
}

// Entry v (the low 16 bits of an accumulator, signed) holds 4v clamped to 16 bits,
// as a signed sample or as an unsigned byte.
void fill_clip_table(void* table, bool sixteen_bit)
{
    for (int index = 0; index < 65536; index++) {
        int32_t amplified = std::clamp(4 * static_cast<int16_t>(index), -32768, 32767);
        if (sixteen_bit)
            static_cast<int16_t*>(table)[index] = static_cast<int16_t>(amplified);
        else
            static_cast<uint8_t*>(table)[index] = static_cast<uint8_t>((amplified >> 8) + 128);
    }
}

bool allocate_tables()
{
    void* clip = locked_alloc(clip_table_bytes);
    void* mix = locked_alloc(mix_buffer_bytes);
    void* volume = locked_alloc(volume_table_alloc_bytes);
    // MixerState stays untouched until all three blocks exist, so a later call can try again.
    if (!clip || !mix || !volume) {
        locked_free(clip);
        locked_free(mix);
        locked_free(volume);
        return false;
    }
    // Rounds up to a multiple of 1024, the bytes in one row: 0x12345 becomes 0x12400.
    auto aligned = (reinterpret_cast<uintptr_t>(volume) + 1023) & ~uintptr_t{1023};
    MixerState.volume_table = reinterpret_cast<int32_t (*)[256]>(aligned);
    MixerState.clip_table = clip;
    MixerState.mix_buffer = static_cast<int32_t*>(mix);
    fill_volume_table(MixerState.volume_table);
    for (SoundChannel& channel : sound_channels) {
        channel.mode.store(0);
        channel.sample = nullptr;
        channel.master_volume = 64;
    }
    MixerState.tables_built = true;
    return true;
}

} // namespace

bool sound_build_tables()
{
    if (!MixerState.tables_built && !allocate_tables())
        return false;
    fill_clip_table(MixerState.clip_table, MixerState.mix_mode & mix_16bit);
    return true;
}
