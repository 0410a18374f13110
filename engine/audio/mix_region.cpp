// Refilling the output ring: the region mixer and the timer interrupt's update.
#include <cstring>

#include "audio/mixer.h"

namespace {

// The clip table's output sample for an accumulator (its low 16 bits).
template <typename Out>
Out clipped(int32_t accumulator)
{
    // The cast turns negative sums into the upper half of the table: -1 reads entry 65535.
    return static_cast<const Out*>(MixerState.clip_table)[static_cast<uint16_t>(accumulator)];
}

template <typename Out>
void store_interleaved(uint8_t* destination, uint32_t samples)
{
    const int32_t* accumulators = MixerState.mix_buffer;
    for (uint32_t i = 0; i < samples; i++) {
        Out value = clipped<Out>(accumulators[i]);
        std::memcpy(destination + i * sizeof(Out), &value, sizeof(Out));
    }
}

// UltraSound stereo: two mono runs, the right one half a ring and 32 bytes on.
template <typename Out>
void store_split(uint8_t* destination, uint32_t frames)
{
    const int32_t* accumulators = MixerState.mix_buffer;
    uint8_t* right = destination + MixerState.ring_size / 2 + 32;
    for (uint32_t i = 0; i < frames; i++) {
        Out left_value = clipped<Out>(accumulators[2 * i]);
        Out right_value = clipped<Out>(accumulators[2 * i + 1]);
        std::memcpy(destination + i * sizeof(Out), &left_value, sizeof(Out));
        std::memcpy(right + i * sizeof(Out), &right_value, sizeof(Out));
    }
}

// Mixes ring bytes [from, to).
void mix_ring(uint32_t from, uint32_t to) { mix_region(MixerState.ring + from, to - from); }

} // namespace

void mix_region(uint8_t* destination, uint32_t bytes)
{
    if (bytes == 0)
        return;
    const bool stereo = MixerState.mix_mode & mix_stereo;
    const bool sixteen_bit = MixerState.mix_mode & mix_16bit;
    // A sample is one accumulator and a frame one moment in time: 512 bytes of 16-bit stereo are
    // 256 samples but 128 frames.
    uint32_t samples = sixteen_bit ? bytes / 2 : bytes;
    uint32_t frames = stereo ? samples / 2 : samples;
    // The channel mixers add to the buffer, so what the last region left there has to be cleared
    // first.
    std::memset(MixerState.mix_buffer, 0, samples * sizeof(int32_t));
    MixerState.channel_loop(frames);
    if (stereo && MixerState.device_type == DeviceType::ultrasound) {
        if (sixteen_bit)
            store_split<int16_t>(destination, frames);
        else
            store_split<uint8_t>(destination, frames);
    } else if (sixteen_bit) {
        store_interleaved<int16_t>(destination, samples);
    } else {
        store_interleaved<uint8_t>(destination, samples);
    }
}

void sound_update()
{
    if (!MixerState.initialised.load(std::memory_order_acquire) || MixerState.device_type == DeviceType::none)
        return;
    // The exchange tests and sets the flag in one step. From here on each path must reach the
    // store at the end, or later updates would return here for good.
    if (MixerState.in_update.exchange(1) != 0)
        return;
    // This hook does its own position reading, mixing and last_write.
    if (MixerState.ultrasound_update) {
        MixerState.ultrasound_update();
    } else {
        uint32_t played = MixerState.play_position() & static_cast<uint32_t>(MixerState.alignment_mask);
        uint32_t written = MixerState.last_write;
        if (played > written) {
            mix_ring(written, played);
        } else if (played < written) {
            // The played stretch wraps: in a ring of 8192 with written = 8000 and played = 200,
            // bytes 8000 to 8191 are mixed, then 0 to 199. Equal positions mix nothing.
            mix_ring(written, MixerState.ring_size);
            mix_ring(0, played);
        }
        // Data now reaches up to where the card was when its position was read, so the next call
        // begins there.
        MixerState.last_write = played;
    }
    MixerState.in_update.store(0);
}
